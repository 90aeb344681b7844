#pragma once
// The list object behind every list window, without a toolkit: the rows as received, the rows shown
// after the filter and the sort, what each cell shows, and the window's sort state.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lists/columnspec.h"
#include "lists/rowstore.h"

namespace lists {

enum class SortKind : std::uint8_t { Text, Integer, Decimal };

// What sets one list apart from another. The per-column vectors have one entry per column.
struct ListTraits {
    std::vector<ColumnSpec> columns;
    std::vector<SortKind> sortKinds;
    std::vector<bool> emphasised;            // bold blue cells
    std::vector<bool> money;                 // shown through FormatAmount
    std::vector<std::size_t> filterColumns;  // a row passes when one of these holds the filter text
    // Columns that hold dates and times, each with a text as long as any it holds, its digits as '0':
    // such a column is never elided, the width above being the least it gets in the list's font.
    std::vector<std::pair<std::size_t, const char*>> timeColumns;
    int defaultSortColumn = 0;  // the order while no header has been clicked
    bool defaultAscending = true;
};

// The sort state a list window keeps: the column last clicked (-1 = none yet) and its direction.
struct SortState {
    int column = -1;
    int direction = 1;  // 1 ascending, 0 descending

    // A click on the header of column k: the same column turns the direction round, another one starts
    // ascending.
    void Click(int k);
};

// Whether the needle occurs in the CP949 text starting on a character boundary (a match that would
// begin on the trail byte of a double-byte character does not count).
bool ContainsCp949(std::string_view text, std::string_view needle);

class ReportList {
  public:
    explicit ReportList(const ListTraits& traits);

    const ListTraits& traits() const { return traits_; }
    std::size_t columnCount() const { return traits_.columns.size(); }
    const RowStore& store() const { return store_; }

    // Drops every row and the shown rows.
    void Clear();
    // Appends the rows of a row-list reply text; shown only after the next Rebuild. Returns rows added.
    std::size_t AppendRowList(std::string_view text);
    std::size_t AppendRows(std::string_view rows, std::size_t maxRows);
    void AppendRow(const std::vector<std::string_view>& cells);
    void Reserve(std::size_t rows, std::size_t textBytes) { store_.Reserve(rows, textBytes); }
    // Takes another store's rows in place of its own (rows gathered while the old ones stayed shown);
    // shown again only after the next Rebuild.
    void TakeRows(RowStore&& rows);

    // The filter text, CP949; empty shows every row. Takes effect at the next Rebuild.
    void SetFilter(std::string cp949) { filter_ = std::move(cp949); }
    const std::string& filter() const { return filter_; }

    // Recomputes the shown rows from the store, the filter and the sort state (the list's default order
    // while no column has been clicked). Equal keys keep their store order. Then runs the rebuild hook.
    void Rebuild(const SortState& sort);
    void SetRebuildHook(std::function<void(const ReportList&)> hook) { onRebuild_ = std::move(hook); }

    std::size_t shownCount() const { return shown_.size(); }
    // The store row of shown row r.
    std::size_t StoreRow(std::size_t r) const { return shown_[r]; }
    // The cell as stored (CP949).
    std::string_view Cell(std::size_t r, std::size_t column) const { return store_.Cell(shown_[r], column); }
    // The cell as shown: money columns through FormatAmount, the rest as stored.
    std::string DisplayText(std::size_t r, std::size_t column) const;
    bool Emphasised(std::size_t column) const {
        return column < traits_.emphasised.size() && traits_.emphasised[column];
    }
    // Odd rows (counted from 0) are drawn on a light grey.
    static bool Shaded(std::size_t r) { return r % 2 == 1; }
    static constexpr std::uint32_t kShadeRgb = 0xF5F5F5;
    static constexpr std::uint32_t kEmphasisRgb = 0x0000FF;

    int lastDirection() const { return direction_; }

  private:
    // Whether the rows are already in the order of the column's texts, or in the opposite one.
    enum class Presorted { No, Wanted, Opposite };
    Presorted InOrder(const std::vector<std::uint32_t>& rows, std::size_t column, bool ascending) const;
    void Sort(std::vector<std::uint32_t>& rows, std::size_t column, bool ascending) const;
    // The store changed: the rows in order are to be sorted again.
    void ForgetOrder() { orderColumn_ = kNoOrder; }

    const ListTraits& traits_;
    RowStore store_;
    std::vector<std::uint32_t> shown_;
    // Every row of the store in the order last asked for. A filter keeps the rows that pass in this order:
    // the stable sort of some rows is those rows taken in the stable sort of all, so a new filter text
    // needs no sort.
    std::vector<std::uint32_t> ordered_;
    static constexpr int kNoOrder = -2;
    int orderColumn_ = kNoOrder;  // -1: the rows in store order
    bool orderAscending_ = true;
    std::vector<bool> filterColumn_;  // per column: searched by the filter
    std::string filter_;
    int direction_ = 1;
    std::function<void(const ReportList&)> onRebuild_;
};

}  // namespace lists
