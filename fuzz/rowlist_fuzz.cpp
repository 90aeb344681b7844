// Row lists: any text parses without harm, and a list built from rows parses back to them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/fields.h"
#include "protocol/rowlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const protocol::RowList parsed = protocol::ParseRowList(text);
    for (std::size_t r = 0; r < parsed.size(); ++r) parsed.row(r, 3);

    // The same bytes as fields: '\n' ends a row, '|' a field; separators inside are dropped.
    std::vector<std::vector<std::string>> rows(1);
    for (char c : text) {
        if (c == '\n') {
            rows.emplace_back();
        } else if (c == '|') {
            if (rows.back().empty()) rows.back().emplace_back();
            rows.back().emplace_back();
        } else if (c != protocol::kFieldSep && c != protocol::kRowFieldSep) {
            if (rows.back().empty()) rows.back().emplace_back();
            rows.back().back().push_back(c);
        }
    }
    for (auto& row : rows)
        if (row.empty()) row.emplace_back();
    const protocol::RowList back = protocol::ParseRowList(protocol::BuildRowList(rows));
    if (back.size() != rows.size()) __builtin_trap();
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (back.row(r) != rows[r]) __builtin_trap();
    return 0;
}
