#include "lists/rowstore.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <limits>

#include "lists/formatamount.h"

namespace lists {
namespace {

constexpr char kRowEnd = '\x01';
constexpr char kFieldSep = '\x02';

}  // namespace

RowStore::RowStore(std::size_t columns) : columns_(columns ? columns : 1) {
    starts_.push_back(0);
}

void RowStore::Clear() {
    text_.release();
    starts_.release();
    starts_.push_back(0);
}

void RowStore::Reserve(std::size_t rows, std::size_t textBytes) {
    text_.Reserve(text_.size() + textBytes);
    starts_.Reserve(starts_.size() + rows * columns_);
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

namespace {

// Calls found(position) for every 0x01 and 0x02 byte of text[0, n), in order, until it returns false.
// Sixteen bytes are looked at together where the processor has SSE2.
template <typename Found>
void ForEachSeparator(const char* text, std::size_t n, Found found) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i rowEnd = _mm_set1_epi8(kRowEnd);
    const __m128i fieldSep = _mm_set1_epi8(kFieldSep);
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, rowEnd), _mm_cmpeq_epi8(block, fieldSep))));
        while (mask) {
            if (!found(i + static_cast<std::size_t>(__builtin_ctz(mask)))) return;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i)
        if ((text[i] == kRowEnd || text[i] == kFieldSep) && !found(i)) return;
}

}  // namespace

std::size_t RowStore::TakeWellFormedRows(std::string_view rows, std::size_t maxRows, std::size_t& consumed) {
    consumed = 0;
    if (maxRows == 0 || rows.empty() || !Room(rows.size())) return 0;
    const std::size_t base = text_.size();
    const std::size_t startsBase = starts_.size();
    text_.append(rows.data(), rows.size());
    const char* text = text_.data() + base;
    std::size_t added = 0;
    std::size_t rowStart = 0;  // after the last row taken
    std::size_t fields = 1;
    starts_.push_back(static_cast<std::uint32_t>(base));
    ForEachSeparator(text, rows.size(), [&](std::size_t at) {
        if (text[at] == kFieldSep) {
            if (fields == columns_) return false;  // a field too many: the careful way takes this row
            starts_.push_back(static_cast<std::uint32_t>(base + at + 1));
            ++fields;
            return true;
        }
        if (fields != columns_) return false;  // fields missing
        ++added;
        rowStart = at + 1;
        fields = 1;
        if (added == maxRows || rowStart == rows.size()) return false;
        starts_.push_back(static_cast<std::uint32_t>(base + rowStart));
        return true;
    });
    // Only whole, well-formed rows stay.
    starts_.truncate(startsBase + added * columns_);
    text_.truncate(base + rowStart);
    consumed = rowStart;
    return added;
}

std::size_t RowStore::AppendRows(std::string_view rows, std::size_t maxRows) {
    starts_.pop_back();  // the end mark comes back after the new rows
    // A well-formed row takes at least one byte a column: that bounds a count that claims too much.
    starts_.Prefault(std::min(maxRows, rows.size() / columns_ + 1) * columns_ + 1);
    text_.Prefault(rows.size());
    std::size_t added = 0;
    while (added < maxRows && !rows.empty()) {
        std::size_t consumed = 0;
        added += TakeWellFormedRows(rows, maxRows - added, consumed);
        rows.remove_prefix(consumed);
        if (added == maxRows || rows.empty()) break;
        // A row that is not well formed (or the 4 GiB limit near): one row the careful way.
        const std::size_t rowEnd = std::min(rows.find(kRowEnd), rows.size());
        if (!Room(rowEnd + columns_ + 1)) break;
        AppendNormalised(rows.data(), rows.data() + rowEnd);
        ++added;
        rows.remove_prefix(std::min(rowEnd + 1, rows.size()));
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
        if (c < cells.size()) text_.append(cells[c].data(), cells[c].size());
        text_.push_back(c + 1 < columns_ ? kFieldSep : kRowEnd);
    }
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
}

}  // namespace lists
