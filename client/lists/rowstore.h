#pragma once
// The rows of a list as the server sent them, in one buffer: each row's CP949 fields separated by 0x02
// and ended by 0x01, exactly as on the wire for a well-formed row, and where each cell starts. A cell
// ends one byte before the next one starts. A row costs its text plus four bytes a cell.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lists/growbuffer.h"

namespace lists {

class RowStore {
  public:
    explicit RowStore(std::size_t columns);
    RowStore(RowStore&&) = default;
    RowStore& operator=(RowStore&&) = default;

    std::size_t columns() const { return columns_; }
    std::size_t size() const { return (starts_.size() - 1) / columns_; }
    bool empty() const { return size() == 0; }

    std::string_view Cell(std::size_t row, std::size_t column) const {
        const std::size_t i = row * columns_ + column;
        return std::string_view(text_.data() + starts_[i], starts_[i + 1] - 1 - starts_[i]);
    }

    // Every row's text in one piece, and where in it cell i (row * columns + column) starts; i = size() *
    // columns() gives the end of the last row.
    std::string_view Text() const { return std::string_view(text_.data(), text_.size()); }
    std::size_t CellStart(std::size_t i) const { return starts_[i]; }

    void Clear();
    void Reserve(std::size_t rows, std::size_t textBytes);

    // Appends the rows of a row-list text: a decimal count, 0x01, then rows each ended by 0x01 with
    // their fields separated by 0x02. Only rows present in the text are taken, never more than the
    // count; a row's missing fields are empty and its extra fields are dropped. Returns the rows added.
    std::size_t AppendRowList(std::string_view text);
    // Appends the rows of a text of rows alone (no count in front), at most maxRows of them.
    std::size_t AppendRows(std::string_view rows, std::size_t maxRows);
    void AppendRow(const std::vector<std::string_view>& cells);

    // Bytes held for the rows (texts and cell starts), for the memory figure of the benchmarks.
    std::size_t MemoryBytes() const { return text_.capacity() + starts_.capacity() * sizeof(std::uint32_t); }

  private:
    bool Room(std::size_t bytes) const;
    // Takes the rows at the head of the text that are well formed, as they are; stops before the first
    // that is not. consumed receives the bytes taken.
    std::size_t TakeWellFormedRows(std::string_view rows, std::size_t maxRows, std::size_t& consumed);
    void AppendNormalised(const char* row, const char* rowEnd);

    std::size_t columns_;
    GrowBuffer<char> text_;
    GrowBuffer<std::uint32_t> starts_;  // columns_ per row, then one end mark
};

// The row count at the head of a row-list text, read as atoi does; 0 when there is none or it is
// not positive. rest receives the text after the count's 0x01.
std::size_t RowListCount(std::string_view text, std::string_view& rest);

}  // namespace lists
