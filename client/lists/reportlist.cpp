#include "lists/reportlist.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "lists/formatamount.h"

namespace lists {
namespace {

// The first 16 bytes of a text as two big-endian words: comparing them compares the texts' first 16
// bytes as unsigned bytes, which is the order of CP949 texts.
struct TextKey {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t row;
};

std::uint64_t BigEndianWord(std::string_view text, std::size_t at) {
    unsigned char bytes[8] = {};
    if (at < text.size()) std::memcpy(bytes, text.data() + at, std::min<std::size_t>(8, text.size() - at));
    std::uint64_t w = 0;
    for (unsigned char b : bytes) w = w << 8 | b;
    return w;
}

// Past the shared 16-byte prefix: the rest of the texts, shorter first on a tie.
int CompareTails(std::string_view a, std::string_view b) {
    const std::string_view ta = a.size() > 16 ? a.substr(16) : std::string_view();
    const std::string_view tb = b.size() > 16 ? b.substr(16) : std::string_view();
    if (int c = ta.compare(tb)) return c;
    // Equal padded prefixes and tails: only trailing NUL bytes can still tell them apart.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

template <typename Key>
void SortByKey(std::vector<std::pair<Key, std::uint32_t>>& keyed, bool ascending) {
    // The row number as the last key keeps equal keys in store order with an unstable sort.
    if (ascending)
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first < b.first || (a.first == b.first && a.second < b.second);
        });
    else
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return b.first < a.first || (a.first == b.first && a.second < b.second);
        });
}

}  // namespace

void SortState::Click(int k) {
    if (k == column) {
        direction = direction == 1 ? 0 : 1;
    } else {
        column = k;
        direction = 1;
    }
}

bool ContainsCp949(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    std::size_t boundary = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        while (boundary < at) boundary += static_cast<unsigned char>(text[boundary]) >= 0x81 ? 2 : 1;
        if (boundary == at) return true;
    }
    return false;
}

ReportList::ReportList(const ListTraits& traits) : traits_(traits), store_(traits.columns.size()) {}

void ReportList::Clear() {
    store_.Clear();
    shown_.clear();
    shown_.shrink_to_fit();
}

std::size_t ReportList::AppendRowList(std::string_view text) {
    return store_.AppendRowList(text);
}

std::size_t ReportList::AppendRows(std::string_view rows, std::size_t maxRows) {
    return store_.AppendRows(rows, maxRows);
}

void ReportList::AppendRow(const std::vector<std::string_view>& cells) {
    store_.AppendRow(cells);
}

bool ReportList::PassesFilter(std::size_t row) const {
    for (std::size_t column : traits_.filterColumns)
        if (column < store_.columns() && ContainsCp949(store_.Cell(row, column), filter_)) return true;
    return false;
}

void ReportList::Rebuild(const SortState& sort) {
    direction_ = sort.direction;
    const std::size_t rows = store_.size();
    shown_.clear();
    if (filter_.empty() || traits_.filterColumns.empty()) {
        shown_.resize(rows);
        std::iota(shown_.begin(), shown_.end(), 0u);
    } else {
        shown_.reserve(rows);
        for (std::size_t r = 0; r < rows; ++r)
            if (PassesFilter(r)) shown_.push_back(static_cast<std::uint32_t>(r));
    }
    const bool clicked = sort.column >= 0 && static_cast<std::size_t>(sort.column) < columnCount();
    const int column = clicked ? sort.column : traits_.defaultSortColumn;
    const bool ascending = clicked ? sort.direction == 1 : traits_.defaultAscending;
    if (column >= 0 && static_cast<std::size_t>(column) < columnCount())
        Sort(static_cast<std::size_t>(column), ascending);
    if (onRebuild_) onRebuild_(*this);
}

void ReportList::Sort(std::size_t column, bool ascending) {
    const SortKind kind = column < traits_.sortKinds.size() ? traits_.sortKinds[column] : SortKind::Text;
    if (kind == SortKind::Integer || kind == SortKind::Decimal) {
        auto sortNumbers = [&](auto keyOf) {
            std::vector<std::pair<decltype(keyOf(std::string_view())), std::uint32_t>> keyed;
            keyed.reserve(shown_.size());
            for (std::uint32_t row : shown_) keyed.emplace_back(keyOf(store_.Cell(row, column)), row);
            SortByKey(keyed, ascending);
            for (std::size_t i = 0; i < keyed.size(); ++i) shown_[i] = keyed[i].second;
        };
        if (kind == SortKind::Integer)
            sortNumbers([](std::string_view t) { return NumericCellKey(t); });
        else
            sortNumbers([](std::string_view t) { return DecimalCellKey(t); });
        return;
    }
    std::vector<TextKey> keyed;
    keyed.reserve(shown_.size());
    for (std::uint32_t row : shown_) {
        const std::string_view text = store_.Cell(row, column);
        keyed.push_back({BigEndianWord(text, 0), BigEndianWord(text, 8), row});
    }
    auto compare = [&](const TextKey& a, const TextKey& b) {
        if (a.high != b.high) return a.high < b.high ? -1 : 1;
        if (a.low != b.low) return a.low < b.low ? -1 : 1;
        return CompareTails(store_.Cell(a.row, column), store_.Cell(b.row, column));
    };
    if (ascending)
        std::sort(keyed.begin(), keyed.end(), [&](const TextKey& a, const TextKey& b) {
            const int c = compare(a, b);
            return c < 0 || (c == 0 && a.row < b.row);
        });
    else
        std::sort(keyed.begin(), keyed.end(), [&](const TextKey& a, const TextKey& b) {
            const int c = compare(a, b);
            return c > 0 || (c == 0 && a.row < b.row);
        });
    for (std::size_t i = 0; i < keyed.size(); ++i) shown_[i] = keyed[i].row;
}

std::string ReportList::DisplayText(std::size_t r, std::size_t column) const {
    const std::string_view cell = Cell(r, column);
    if (column < traits_.money.size() && traits_.money[column]) return FormatAmount(CellInteger(cell));
    return std::string(cell);
}

}  // namespace lists
