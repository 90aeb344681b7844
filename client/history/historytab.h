#pragma once
// The "접수이력" tab: past orders of a period with cash and card counters, exported to CSV, printed as
// order slips, and (with "자동 조회") kept up to date while the user watches today's orders move on.
#include <QElapsedTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "core/appcontext.h"
#include "history/historyfilter.h"
#include "history/historylistview.h"
#include "history/historysearch.h"
#include "history/historysearchpane.h"
#include "history/pastorderrow.h"
#include "history/placedorders.h"
#include "lists/csvexport.h"
#include "lists/reportlist.h"

class QSystemTrayIcon;
class QTimer;

namespace history {

class HistoryTab final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kLiveIntervalMs = 30000;
    static constexpr int kMarkMs = 5000;

    HistoryTab(core::AppContext& context, QWidget* parent, platform::Clock& clock = platform::SystemClock());
    ~HistoryTab() override;

    // "조 회".
    void SearchPeriod();
    // One tick of the live view: a repeat of the search when it is due.
    void RepeatLiveSearch();
    void ExportList();
    void PrintSlip(int shownRow);
    void CopyRow(int shownRow);
    // "다시 주문" (context menu, the pane's button, Ctrl+R): hands the row's order to the order tab.
    void RepeatOrder(int shownRow);
    // An order placed on the order tab: a list of a period with today in it is searched again, and the
    // order's 물품명 is kept for its slip.
    void OnOrderPlaced(const order::PlacedOrder& placed);

    HistorySearchPane* pane() const { return pane_; }
    HistoryListView* listControl() const { return control_; }
    lists::ReportList& list() { return list_; }
    HistorySearch& search() { return *search_; }
    HistoryFilter& filter() { return *filter_; }
    // Whether the order in that row changed its state in the last few seconds.
    bool IsMarked(std::size_t storeRow) const;
    const PlacedOrders& placedOrders() const { return placed_; }
    // What opens a saved order slip.
    lists::FileOpener openFile;

  signals:
    void repeatOrderRequested(const order::PastOrder& past);

  private:
    void RefreshAfterOrder();
    void TellNotQueued();
    void OnStarted();
    void OnFinished(bool ok);
    void NoteChanges();
    void ForgetOldMarks();
    // The counters for the rows shown: beside the figures of every row while the search box holds some back.
    void ShowCounters();

    core::AppContext& context_;
    lists::ReportList list_;
    lists::SortState sort_;
    HistoryListView* control_;
    HistorySearchPane* pane_;
    std::unique_ptr<HistorySearch> search_;
    HistoryFilter* filter_;
    QTimer* live_;
    QSystemTrayIcon* tray_ = nullptr;
    platform::Clock& clock_;
    // Orders (by RowKey) whose state changed, with the tick count when it was seen. Kept by order, not by
    // row: a search that ends meanwhile puts other orders in those rows.
    std::map<std::string, std::uint32_t> marked_;
    bool waitCursor_ = false;
    QElapsedTimer progressShown_;
    static constexpr qint64 kProgressLineMs = 100;
    // What the user had selected and where the list was scrolled, kept across a live repeat.
    std::string selectedKey_;
    int scroll_ = 0;
    PlacedOrders placed_;
    bool searched_ = false;        // the list shows the outcome of a search
    bool refreshWaiting_ = false;  // an order was placed while a search ran
};

}  // namespace history
