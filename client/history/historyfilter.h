#pragma once
// The search box of the history, without the box: what the user types narrows the shown rows to those
// holding it in a text column, once the user pauses (a list of a million rows is not filtered again at
// every key); the counters then give the shown rows' figures beside those of every row.
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <string>
#include <vector>

#include "history/historylist.h"
#include "lists/reportmodel.h"

namespace history {

class HistoryFilter final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPauseMs = 250;

    // The model and the sort state belong to the tab and must outlive the filter.
    HistoryFilter(lists::ReportModel& model, lists::SortState& sort, QObject* parent = nullptr);

    // The text as it now stands in the box; shown once the user has paused for kPauseMs.
    void Type(const QString& text);
    // Shows the rows for the text typed so far at once (Enter, or the end of the pause).
    void ApplyNow();
    // Shows every row again at once, with no text (Esc). False when there was nothing to clear.
    bool Clear();

    const QString& text() const { return text_; }
    // Whether rows are being held back from the list (by the text last applied).
    bool Active() const { return !model_.list().filter().empty(); }
    // Whether a text waits for the pause to end.
    bool Pending() const { return pause_.isActive(); }

    // The list took other rows: their amounts are read again when next needed.
    void RowsReplaced() { amounts_.clear(); }
    // The counts and sums of the rows shown.
    Totals ShownTotals();

  signals:
    // The shown rows changed: the counters are due.
    void applied();

  private:
    lists::ReportModel& model_;
    // Each row's 현금 and 카드, read from its text once for all the searches over the same rows: the
    // shown rows of a sorted list lie all over the row texts.
    struct Amounts {
        std::int32_t cash, card;
    };
    std::vector<Amounts> amounts_;
    lists::SortState& sort_;
    QTimer pause_;
    QString text_;
};

// The text the rows are searched for: what the user typed without the blanks around it, in CP949. A
// character that CP949 cannot hold is in no row, so such a text matches none (a NUL byte stands for it).
std::string FilterBytes(const QString& typed);

// The six counter texts (UTF-8) while a search holds rows back: the shown rows' figure, " / ", the figure
// of every row, then the unit, e.g. "12 / 108 건" and "54,000 / 486,000 원".
std::array<std::string, 6> FilteredCounterTexts(const Totals& shown, const Totals& whole);

}  // namespace history
