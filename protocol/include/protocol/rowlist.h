#pragma once
// The row-list form of replies: a decimal row count, 0x01, then rows each followed by 0x01; inside a row
// the fields are separated by 0x02.
//
// Only rows present in the text are returned, never more than the count, and a field that a row does not
// have reads as empty.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

class RowList {
  public:
    std::size_t size() const { return rowStart_.empty() ? 0 : rowStart_.size() - 1; }
    bool empty() const { return size() == 0; }
    // Number of fields the row has in the text.
    std::size_t fieldCount(std::size_t row) const { return rowStart_[row + 1] - rowStart_[row]; }
    // Field f of row r; empty when the row has fewer fields.
    std::string_view field(std::size_t row, std::size_t f) const;
    // The row's fields, padded with empty texts to at least minFields.
    std::vector<std::string> row(std::size_t row, std::size_t minFields = 0) const;

  private:
    friend RowList ParseRowList(std::string_view text);
    std::string text_;
    std::vector<std::uint32_t> fieldBegin_;  // offsets into text_, one per field
    std::vector<std::uint32_t> fieldEnd_;
    std::vector<std::uint32_t> rowStart_;  // index into fieldBegin_, one per row plus an end mark
};

RowList ParseRowList(std::string_view text);

// Builds the text of a row list (the server side).
std::string BuildRowList(const std::vector<std::vector<std::string>>& rows);
void AppendRow(std::string& out, const std::vector<std::string>& fields);

}  // namespace protocol
