#include "lists/reportlist.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>

#include "lists/formatamount.h"
#include "lists/rowsearch.h"

namespace lists {
namespace {

// A sort key and the store row it belongs to. Keys are unsigned: their order is the wanted order.
struct SortEntry {
    std::uint64_t key;
    std::uint32_t row;
};

// Below this many entries a plain insertion sort is the quickest (and it is stable).
constexpr std::size_t kInsertionMax = 24;

template <typename Less>
void InsertionSort(SortEntry* a, std::size_t n, Less less) {
    for (std::size_t i = 1; i < n; ++i) {
        const SortEntry e = a[i];
        std::size_t j = i;
        for (; j > 0 && less(e, a[j - 1]); --j) a[j] = a[j - 1];
        a[j] = e;
    }
}

// Stable LSD radix sort on the key, ascending: equal keys keep their order. A key byte that is the same
// in every entry costs no pass.
void RadixSort(SortEntry* a, std::size_t n, std::vector<SortEntry>& scratch) {
    if (n < 2) return;
    if (n <= kInsertionMax) {
        InsertionSort(a, n, [](const SortEntry& x, const SortEntry& y) { return x.key < y.key; });
        return;
    }
    if (n < 256) {
        std::stable_sort(a, a + n, [](const SortEntry& x, const SortEntry& y) { return x.key < y.key; });
        return;
    }
    std::vector<std::array<std::uint32_t, 256>> counts(8);
    for (auto& c : counts) c.fill(0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = a[i].key;
        for (int b = 0; b < 8; ++b) ++counts[b][(k >> (8 * b)) & 0xFF];
    }
    if (scratch.size() < n) scratch.resize(n);
    SortEntry* from = a;
    SortEntry* to = scratch.data();
    for (int b = 0; b < 8; ++b) {
        auto& count = counts[b];
        if (count[(from[0].key >> (8 * b)) & 0xFF] == n) continue;
        std::array<std::size_t, 256> at;
        std::size_t sum = 0;
        for (int v = 0; v < 256; ++v) {
            at[v] = sum;
            sum += count[v];
        }
        for (std::size_t i = 0; i < n; ++i) to[at[(from[i].key >> (8 * b)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != a) std::copy(from, from + n, a);
}

// Eight bytes of a text from `at` on, big-endian, padded with zero bytes.
std::uint64_t Word(std::string_view text, std::size_t at) {
    if (at + 8 <= text.size()) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + at, 8);
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
        return w;
    }
    unsigned char bytes[8] = {};
    if (at < text.size()) std::memcpy(bytes, text.data() + at, std::min<std::size_t>(8, text.size() - at));
    std::uint64_t w = 0;
    for (unsigned char b : bytes) w = w << 8 | b;
    return w;
}

// The words and the length of every text of a column, taken in one pass in store order, so that the
// sort reads small arrays instead of jumping through the rows' texts. The bytes that begin every text
// alike (the year of a date, say) tell no two rows apart: the words start after them.
class TextKeys {
  public:
    static constexpr std::size_t kWords = 3;

    TextKeys(const RowStore& store, std::size_t column, const std::vector<std::uint32_t>& rows)
        : store_(store), column_(column), lengths_(store.size()) {
        if (!rows.empty()) {
            const std::string_view first = store.Cell(rows.front(), column);
            offset_ = first.size();
            for (std::uint32_t row : rows) {
                const std::string_view text = store.Cell(row, column);
                std::size_t same = 0;
                const std::size_t most = std::min(offset_, text.size());
                while (same < most && text[same] == first[same]) ++same;
                offset_ = same;
                if (offset_ == 0) break;
            }
        }
        for (auto& w : words_) w.resize(store.size());
        for (std::uint32_t row : rows) {
            const std::string_view text = store.Cell(row, column);
            lengths_[row] = static_cast<std::uint32_t>(text.size());
            for (std::size_t l = 0; l < kWords; ++l) words_[l][row] = Word(text, offset_ + 8 * l);
        }
    }
    // Where the words begin in every text.
    std::size_t offset() const { return offset_; }
    std::uint64_t WordAt(std::uint32_t row, std::size_t level) const {
        return level < kWords ? words_[level][row] : Word(Text(row), offset_ + 8 * level);
    }
    std::size_t Length(std::uint32_t row) const { return lengths_[row]; }
    std::string_view Text(std::uint32_t row) const { return store_.Cell(row, column_); }

  private:
    const RowStore& store_;
    std::size_t column_;
    std::size_t offset_ = 0;
    std::vector<std::uint64_t> words_[kWords];
    std::vector<std::uint32_t> lengths_;
};

// Sorts entries by their texts as unsigned bytes, eight bytes at a time: a run of texts that agree on
// their first eight bytes is sorted by the next eight, and so on. Stable.
void SortTexts(SortEntry* a, std::size_t n, std::size_t level, bool ascending,
               std::vector<SortEntry>& scratch, const TextKeys& keys) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t w = keys.WordAt(a[i].row, level);
        a[i].key = ascending ? w : ~w;
    }
    RadixSort(a, n, scratch);
    const std::size_t end = keys.offset() + 8 * (level + 1);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && a[j].key == a[i].key) ++j;
        if (j - i > 1 && j - i <= kInsertionMax) {
            // A few texts alike so far: compared on what follows (a shorter text is less when the
            // longer only goes on).
            InsertionSort(a + i, j - i, [&](const SortEntry& x, const SortEntry& y) {
                const std::string_view tx = keys.Text(x.row), ty = keys.Text(y.row);
                const std::string_view rx = tx.size() > end ? tx.substr(end) : std::string_view();
                const std::string_view ry = ty.size() > end ? ty.substr(end) : std::string_view();
                if (rx.empty() && ry.empty())
                    return ascending ? tx.size() < ty.size() : tx.size() > ty.size();
                return ascending ? rx < ry : ry < rx;
            });
        } else if (j - i > 1) {
            bool longer = false, lengthsDiffer = false;
            const std::size_t first = keys.Length(a[i].row);
            for (std::size_t k = i; k < j; ++k) {
                const std::size_t len = keys.Length(a[k].row);
                longer = longer || len > end;
                lengthsDiffer = lengthsDiffer || len != first;
            }
            if (longer) {
                SortTexts(a + i, j - i, level + 1, ascending, scratch, keys);
            } else if (lengthsDiffer) {
                // Equal but for trailing NUL bytes: the shorter text comes first.
                std::stable_sort(a + i, a + j, [&](const SortEntry& x, const SortEntry& y) {
                    return ascending ? keys.Length(x.row) < keys.Length(y.row)
                                     : keys.Length(x.row) > keys.Length(y.row);
                });
            }
        }
        i = j;
    }
}

// Order-keeping unsigned forms of the numeric keys.
std::uint64_t OrderKey(std::int32_t v) {
    return static_cast<std::uint32_t>(v) ^ 0x80000000u;
}

std::uint64_t OrderKey(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits & 0x8000000000000000ull ? ~bits : bits | 0x8000000000000000ull;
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

ReportList::ReportList(const ListTraits& traits) : traits_(traits), store_(traits.columns.size()) {
    filterColumn_.assign(traits.columns.size(), false);
    for (std::size_t column : traits.filterColumns)
        if (column < filterColumn_.size()) filterColumn_[column] = true;
}

void ReportList::Clear() {
    store_.Clear();
    shown_.clear();
    shown_.shrink_to_fit();
    ordered_.clear();
    ordered_.shrink_to_fit();
    ForgetOrder();
}

std::size_t ReportList::AppendRowList(std::string_view text) {
    ForgetOrder();
    return store_.AppendRowList(text);
}

std::size_t ReportList::AppendRows(std::string_view rows, std::size_t maxRows) {
    ForgetOrder();
    return store_.AppendRows(rows, maxRows);
}

void ReportList::TakeRows(RowStore&& rows) {
    if (rows.columns() != store_.columns()) return;
    store_ = std::move(rows);
    shown_.clear();
    ForgetOrder();
}

void ReportList::AppendRow(const std::vector<std::string_view>& cells) {
    ForgetOrder();
    store_.AppendRow(cells);
}

void ReportList::Rebuild(const SortState& sort) {
    direction_ = sort.direction;
    const bool clicked = sort.column >= 0 && static_cast<std::size_t>(sort.column) < columnCount();
    int column = clicked ? sort.column : traits_.defaultSortColumn;
    if (column < 0 || static_cast<std::size_t>(column) >= columnCount()) column = -1;
    const bool ascending = clicked ? sort.direction == 1 : traits_.defaultAscending;
    if (orderColumn_ != column || orderAscending_ != ascending || ordered_.size() != store_.size()) {
        ordered_.resize(store_.size());
        std::iota(ordered_.begin(), ordered_.end(), 0u);
        if (column >= 0) Sort(ordered_, static_cast<std::size_t>(column), ascending);
        orderColumn_ = column;
        orderAscending_ = ascending;
    }
    if (filter_.empty() || traits_.filterColumns.empty()) {
        shown_ = ordered_;
    } else {
        std::vector<std::uint8_t> passes;
        FindRowsHolding(store_, filter_, filterColumn_, passes);
        shown_.clear();
        for (std::uint32_t row : ordered_)
            if (passes[row]) shown_.push_back(row);
    }
    if (onRebuild_) onRebuild_(*this);
}

ReportList::Presorted ReportList::InOrder(const std::vector<std::uint32_t>& rows, std::size_t column,
                                          bool ascending) const {
    // A server that sends its rows in the wanted order (a history newest first) needs no sort at all,
    // and the other direction of such rows is the same rows backwards; rows in no order show it within
    // the first few.
    bool wanted = true, opposite = true;
    for (std::size_t i = 1; i < rows.size() && (wanted || opposite); ++i) {
        const std::string_view before = store_.Cell(rows[i - 1], column);
        const std::string_view after = store_.Cell(rows[i], column);
        const bool rises = before < after, falls = after < before;
        wanted = wanted && !(ascending ? falls : rises);
        opposite = opposite && !(ascending ? rises : falls);
    }
    return wanted ? Presorted::Wanted : opposite ? Presorted::Opposite : Presorted::No;
}

void ReportList::Sort(std::vector<std::uint32_t>& rows, std::size_t column, bool ascending) const {
    const SortKind kind = column < traits_.sortKinds.size() ? traits_.sortKinds[column] : SortKind::Text;
    if (kind == SortKind::Text) {
        switch (InOrder(rows, column, ascending)) {
            case Presorted::Wanted:
                return;
            case Presorted::Opposite:
                // Backwards, then every run of equal texts turned back to store order (stable).
                std::reverse(rows.begin(), rows.end());
                for (std::size_t i = 0; i < rows.size();) {
                    std::size_t j = i + 1;
                    while (j < rows.size() && store_.Cell(rows[j], column) == store_.Cell(rows[i], column))
                        ++j;
                    std::reverse(rows.begin() + static_cast<std::ptrdiff_t>(i),
                                 rows.begin() + static_cast<std::ptrdiff_t>(j));
                    i = j;
                }
                return;
            case Presorted::No:
                break;
        }
    }
    // The rows are in store order here, and every sort below is stable: equal keys keep it.
    std::vector<SortEntry> entries(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) entries[i].row = rows[i];
    std::vector<SortEntry> scratch;
    if (kind == SortKind::Text) {
        const TextKeys keys(store_, column, rows);
        SortTexts(entries.data(), entries.size(), 0, ascending, scratch, keys);
    } else {
        for (auto& e : entries) {
            const std::string_view cell = store_.Cell(e.row, column);
            const std::uint64_t key =
                kind == SortKind::Integer ? OrderKey(NumericCellKey(cell)) : OrderKey(DecimalCellKey(cell));
            e.key = ascending ? key : ~key;
        }
        RadixSort(entries.data(), entries.size(), scratch);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) rows[i] = entries[i].row;
}

std::string ReportList::DisplayText(std::size_t r, std::size_t column) const {
    const std::string_view cell = Cell(r, column);
    if (column < traits_.money.size() && traits_.money[column]) return FormatAmount(CellInteger(cell));
    return std::string(cell);
}

}  // namespace lists
