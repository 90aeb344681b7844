#include "lists/rowstore.h"

#include <algorithm>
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
    text_.reserve(text_.size() + rows.size() + 1);
    // A well-formed row takes at least one byte a column: that bounds a count that claims too much.
    starts_.reserve(starts_.size() + std::min(maxRows, rows.size() / columns_ + 1) * columns_ + 1);
    const char* p = rows.data();
    const char* const end = p + rows.size();
    std::size_t added = 0;
    while (added < maxRows && p < end) {
        // One pass over the row: cell starts at each 0x02 until the row's 0x01.
        const std::size_t rowBase = text_.size();
        const std::size_t startsBefore = starts_.size();
        starts_.push_back(static_cast<std::uint32_t>(rowBase));
        std::size_t fields = 1;
        const char* q = p;
        for (; q < end; ++q) {
            const char c = *q;
            if (c == kRowEnd) break;
            if (c == kFieldSep) {
                if (fields < columns_) starts_.push_back(static_cast<std::uint32_t>(rowBase + (q + 1 - p)));
                ++fields;
            }
        }
        const bool ended = q < end;
        if (!Room(static_cast<std::size_t>(q - p) + columns_ + 1)) {
            starts_.resize(startsBefore);
            break;
        }
        if (fields == columns_ && ended) {
            text_.append(p, static_cast<std::size_t>(q + 1 - p));
        } else {
            starts_.resize(startsBefore);
            AppendNormalised(p, q);
        }
        ++added;
        p = ended ? q + 1 : end;
    }
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
    return added;
}

void RowStore::AppendNormalised(const char* row, const char* rowEnd) {
    // A row with too few fields gets empty ones, one with too many loses the extra ones; either way it is
    // kept in the regular form.
    const char* f = row;
    for (std::size_t c = 0; c < columns_; ++c) {
        starts_.push_back(static_cast<std::uint32_t>(text_.size()));
        if (f) {
            const char* sep =
                static_cast<const char*>(std::memchr(f, kFieldSep, static_cast<std::size_t>(rowEnd - f)));
            const char* fieldEnd = sep ? sep : rowEnd;
            text_.append(f, static_cast<std::size_t>(fieldEnd - f));
            f = sep ? sep + 1 : nullptr;
        }
        text_.push_back(c + 1 < columns_ ? kFieldSep : kRowEnd);
    }
}

void RowStore::AppendRow(const std::vector<std::string_view>& cells) {
    std::size_t bytes = columns_;
    for (std::size_t c = 0; c < cells.size() && c < columns_; ++c) bytes += cells[c].size();
    if (!Room(bytes)) return;
    starts_.pop_back();
    for (std::size_t c = 0; c < columns_; ++c) {
        starts_.push_back(static_cast<std::uint32_t>(text_.size()));
        if (c < cells.size()) text_.append(cells[c]);
        text_.push_back(c + 1 < columns_ ? kFieldSep : kRowEnd);
    }
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
}

}  // namespace lists
