#include "lists/rowstore.h"

#include <cstring>
#include <limits>

#include "lists/formatamount.h"

namespace lists {
namespace {

constexpr char kRowEnd = '\x01';
constexpr char kFieldSep = '\x02';

}  // namespace

RowStore::RowStore(std::size_t columns) : columns_(columns ? columns : 1), starts_{0} {}

void RowStore::Clear() {
    text_.clear();
    text_.shrink_to_fit();
    starts_.assign(1, 0);
    starts_.shrink_to_fit();
}

void RowStore::Reserve(std::size_t rows, std::size_t textBytes) {
    text_.reserve(text_.size() + textBytes);
    starts_.reserve(starts_.size() + rows * columns_);
}

bool RowStore::Room(std::size_t bytes) const {
    // Cell starts are 32-bit offsets: a store stops taking rows short of 4 GiB of text.
    return text_.size() + bytes < std::numeric_limits<std::uint32_t>::max();
}

std::size_t RowListCount(std::string_view text, std::string_view& rest) {
    const std::size_t end = text.find(kRowEnd);
    if (end == std::string_view::npos) return 0;
    rest = text.substr(end + 1);
    const std::int32_t count = CellInteger(text.substr(0, end));
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::size_t RowStore::AppendRowList(std::string_view text) {
    std::string_view rows;
    const std::size_t count = RowListCount(text, rows);
    return count ? AppendRows(rows, count) : 0;
}

std::size_t RowStore::AppendRows(std::string_view rows, std::size_t maxRows) {
    starts_.pop_back();  // the end mark comes back after the new rows
    const char* p = rows.data();
    const char* const end = p + rows.size();
    std::size_t added = 0;
    while (added < maxRows && p < end) {
        const char* rowEnd =
            static_cast<const char*>(std::memchr(p, kRowEnd, static_cast<std::size_t>(end - p)));
        if (!rowEnd) rowEnd = end;
        if (!Room(static_cast<std::size_t>(rowEnd - p))) break;
        std::size_t field = 0;
        const char* f = p;
        for (;;) {
            const char* sep =
                static_cast<const char*>(std::memchr(f, kFieldSep, static_cast<std::size_t>(rowEnd - f)));
            const char* fieldEnd = sep ? sep : rowEnd;
            if (field < columns_) {
                starts_.push_back(static_cast<std::uint32_t>(text_.size()));
                text_.append(f, static_cast<std::size_t>(fieldEnd - f));
                ++field;
            }
            if (!sep) break;
            f = sep + 1;
        }
        for (; field < columns_; ++field) starts_.push_back(static_cast<std::uint32_t>(text_.size()));
        ++added;
        p = rowEnd == end ? end : rowEnd + 1;
    }
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
    return added;
}

void RowStore::AppendRow(const std::vector<std::string_view>& cells) {
    std::size_t bytes = 0;
    for (std::size_t c = 0; c < cells.size() && c < columns_; ++c) bytes += cells[c].size();
    if (!Room(bytes)) return;
    starts_.pop_back();
    for (std::size_t c = 0; c < columns_; ++c) {
        starts_.push_back(static_cast<std::uint32_t>(text_.size()));
        if (c < cells.size()) text_.append(cells[c]);
    }
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
}

}  // namespace lists
