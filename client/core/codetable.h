#pragma once
// The server's basic-data code tables: rows "code" 0x02 "name", ordered by the numeric value of code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/rowlist.h"

namespace core {

struct CodeEntry {
    std::int32_t id = -1;
    std::string code;                 // CP949
    std::string name;                 // CP949
    std::vector<std::string> fields;  // the row's texts in order (code, name, ...)
};

class CodeTable {
  public:
    CodeTable() = default;
    explicit CodeTable(std::vector<CodeEntry> entries);

    const std::vector<CodeEntry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const CodeEntry& operator[](std::size_t i) const { return entries_[i]; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // First entry with that code or name; nullptr when there is none.
    const CodeEntry* FindCode(std::string_view code) const;
    const CodeEntry* FindName(std::string_view name) const;

  private:
    std::vector<CodeEntry> entries_;
};

// The numeric value of a code as the server's tables mean it: leading blanks, an optional sign and
// decimal digits; anything else counts as 0, and a value past the 64-bit range is held at its limit.
std::int64_t CodeNumber(std::string_view code);

// One entry per row (first field the code, second the name), sorted by CodeNumber.
CodeTable ParseCodeTable(const protocol::RowList& rows);

}  // namespace core
