/*
 * Matches a sheet's header cells to Column values by exact name after trimming whitespace, and
 * reads a row's cell through the resulting map.
 */
#include "batch/batchcolumns.h"

namespace batch {
namespace {

// Strips spaces, tabs, CR and LF from both ends, so " 도착지\r" becomes "도착지"; a cell of only
// whitespace becomes empty.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

const char* HeaderName(Column c) {
    // There is no range check; c must be one of the enum's values.
    return kHeaderNames[static_cast<std::size_t>(c)];
}

ColumnMap MapColumns(const std::vector<std::string>& headers) {
    ColumnMap map;
    map.index.fill(-1);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const std::string name = Trimmed(headers[i]);
        if (name.empty()) continue;
        bool known = false;
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            if (name != kHeaderNames[c]) continue;
            known = true;
            // The first of two equal headers counts; the second is listed as not used.
            if (map.index[c] < 0)
                map.index[c] = static_cast<int>(i);
            else
                known = false;
            break;
        }
        // A duplicate header is listed here as well, under its trimmed name.
        if (!known) map.unknown.push_back(name);
    }
    // Only Destination is required; every other column may be absent.
    if (map[Column::Destination] < 0) map.missing = HeaderName(Column::Destination);
    return map;
}

const std::string& CellOf(const std::vector<std::string>& cells, const ColumnMap& map, Column c) {
    // A static empty string, so the returned reference outlives the call.
    static const std::string empty;
    const int i = map[c];
    return i >= 0 && static_cast<std::size_t>(i) < cells.size() ? cells[static_cast<std::size_t>(i)] : empty;
}

}  // namespace batch
