/*
 * Wires the list view, the search pane, the HistorySearch that fetches rows, the filter behind the
 * search box and a 30-second timer into one tab. "조 회" and F5 go to SearchPeriod, and the search's
 * started, progress, aboutToReplace and finished signals drive the wait cursor, the status line,
 * the kept selection and scroll, and the counters. The live repeats and the refresh after a placed
 * order only run while the period holds today, and they run in the background. States that a
 * search reports as changed become marks kept by order key for kMarkMs, which the model asks for
 * through its marker and which are pruned afterwards. The constructor creates control_ before
 * search_ and filter_, because both take its report model.
 */
#include "history/historytab.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "core/displaytext.h"
#include "core/sessionfields.h"
#include "history/orderslip.h"
#include "lists/columnlayout.h"
#include "lists/csvexport.h"

namespace history {

using namespace history_field;

HistoryTab::HistoryTab(core::AppContext& context, QWidget* parent, platform::Clock& clock)
    : QWidget(parent),
      context_(context),
      list_(HistoryTraits()),
      clock_(clock),
      placed_(context.workFolder + kPlacedOrdersFileName) {
    // A public member, so the owner can replace what opens a saved slip.
    openFile = lists::OpenWithDesktop;
    control_ = new HistoryListView(list_, sort_, this);
    control_->setAccessibleName(QStringLiteral("접수 이력 목록"));
    pane_ = new HistorySearchPane(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(control_, 1);
    layout->addWidget(pane_);
    // The destructor saves the layout to the same file and section.
    control_->RestoreLayout(context_.workFolder + lists::kLayoutFileName, kHistorySection);

    // The search fills the same report model and shares sort_ with the view, so its rows are the
    // ones shown.
    search_ = std::make_unique<HistorySearch>(context_.service, *control_->reportModel(), sort_, clock, this);
    connect(search_.get(), &HistorySearch::started, this, &HistoryTab::OnStarted);
    connect(search_.get(), &HistorySearch::finished, this, &HistoryTab::OnFinished);
    connect(search_.get(), &HistorySearch::progress, this, [this](int percent) {
        // A long history reports its progress thousands of times: the line follows a few times a second.
        if (!waitCursor_ || (progressShown_.isValid() && !progressShown_.hasExpired(kProgressLineMs))) return;
        // The timer restarts only when the line is updated; OnStarted invalidates it, so the first
        // report shows at once. Example: reports at 0, 40, 90 and 150 ms are shown at 0 and 150
        // only; a live search, without the wait cursor, shows none.
        progressShown_.start();
        pane_->SetStatus(QStringLiteral("조회 중입니다… %1%").arg(percent));
    });
    connect(search_.get(), &HistorySearch::aboutToReplace, this, [this] {
        const QModelIndex current = control_->currentIndex();
        // Kept by RowKey rather than by row number, because the new rows can put another order in
        // the same row.
        selectedKey_ =
            current.isValid() ? RowKey(list_, static_cast<std::size_t>(current.row())) : std::string();
        scroll_ = control_->verticalScrollBar()->value();
    });
    connect(search_.get(), &HistorySearch::notQueued, this, &HistoryTab::TellNotQueued);
    connect(search_.get(), &HistorySearch::unknownMessage, this,
            [this] { context_.boxes.Tell(QStringLiteral("Unknown Message")); });
    connect(pane_->searchButton(), &QPushButton::clicked, this, &HistoryTab::SearchPeriod);
    connect(pane_->exportButton(), &QPushButton::clicked, this, &HistoryTab::ExportList);
    connect(control_, &HistoryListView::printRequested, this, &HistoryTab::PrintSlip);
    connect(control_, &HistoryListView::copyRequested, this, &HistoryTab::CopyRow);
    connect(control_, &HistoryListView::repeatRequested, this, &HistoryTab::RepeatOrder);
    auto repeatCurrent = [this] {
        const QModelIndex current = control_->currentIndex();
        // With no current row, -1 makes RepeatOrder ask the user to pick one.
        RepeatOrder(current.isValid() ? current.row() : -1);
    };
    connect(pane_->repeatButton(), &QPushButton::clicked, this, repeatCurrent);
    auto* repeatKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+R")), this);
    // Ctrl+R only works while the focus is inside this tab, unlike F5 and Ctrl+F below.
    repeatKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(repeatKey, &QShortcut::activated, this, repeatCurrent);

    live_ = new QTimer(this);
    live_->setInterval(kLiveIntervalMs);
    connect(live_, &QTimer::timeout, this, &HistoryTab::RepeatLiveSearch);
    // The timer runs only while the box is checked; RepeatLiveSearch checks the box again at each
    // tick.
    connect(pane_->liveBox(), &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            live_->start();
        else
            live_->stop();
    });
    // The model asks this for each store row whether to draw it as marked.
    control_->reportModel()->SetMarker([this](std::size_t row) { return IsMarked(row); });
    control_->Rebuild();

    filter_ = new HistoryFilter(*control_->reportModel(), sort_, this);
    QLineEdit* find = pane_->findEdit();
    connect(find, &QLineEdit::textChanged, filter_, &HistoryFilter::Type);
    connect(find, &QLineEdit::returnPressed, filter_, &HistoryFilter::ApplyNow);
    // Each time the filter applies, the counters are recounted for the rows it leaves shown.
    connect(filter_, &HistoryFilter::applied, this, &HistoryTab::ShowCounters);
    connect(pane_, &HistorySearchPane::findCleared, filter_, &HistoryFilter::Clear);
    // While the tab is shown, wherever the focus is: F5 searches the period again, Ctrl+F goes to the box.
    auto* research = new QShortcut(QKeySequence(Qt::Key_F5), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(research, &QShortcut::activated, this, &HistoryTab::SearchPeriod);
    auto* findKey =
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(findKey, &QShortcut::activated, this, [find] {
        find->setFocus(Qt::ShortcutFocusReason);
        find->selectAll();
    });
}

HistoryTab::~HistoryTab() {
    // Gives back the wait cursor if a search still held it, so the application cursor does not
    // stay busy.
    if (waitCursor_) QApplication::restoreOverrideCursor();
    control_->Clear();
    control_->SaveLayout(context_.workFolder + lists::kLayoutFileName, kHistorySection);
}

// Sent, TooSoon and Running need no word here; a click that could not be queued gets the error
// box, one kept behind a repeat gets a status line.
void HistoryTab::SearchPeriod() {
    switch (search_->Search(context_.session, pane_->From(), pane_->To())) {
        case HistorySearch::Start::NotQueued:
            TellNotQueued();
            break;
        case HistorySearch::Start::AfterRepeat:
            pane_->SetStatus(QStringLiteral("자동 조회가 끝나는 대로 조회합니다…"));
            break;
        default:
            break;
    }
}

void HistoryTab::TellNotQueued() {
    context_.boxes.Show(QString::fromUtf8(kSearchMethod) +
                            QStringLiteral(" : 서버로 부터 데이타를 가지고 오지 못했습니다.\n"),
                        core::BoxIcon::Error, core::BoxButtons::YesNo);
}

void HistoryTab::RepeatLiveSearch() {
    // No repeat while the box is off, while a search runs, or when the click guard would refuse
    // one.
    if (!pane_->liveBox()->isChecked() || search_->Running() || !search_->guard().WouldAccept()) return;
    const Day today = LocalDay(std::time(nullptr));
    // Only a period that holds today is repeated: one that ended yesterday never changes, so it is
    // left alone.
    if (today < pane_->From() || pane_->To() < today) return;
    search_->Search(context_.session, pane_->From(), pane_->To(), true);
}

void HistoryTab::RepeatOrder(int shownRow) {
    // shownRow counts the rows shown, which the search box may narrow; one out of range gets a
    // hint in the status line.
    if (shownRow < 0 || static_cast<std::size_t>(shownRow) >= list_.shownCount()) {
        pane_->SetStatus(QStringLiteral("다시 주문할 주문을 목록에서 고르세요."), true);
        return;
    }
    emit repeatOrderRequested(PastOrderOfRow(list_, static_cast<std::size_t>(shownRow)));
}

void HistoryTab::OnOrderPlaced(const order::PlacedOrder& placed) {
    // The order is kept for its slip even when no refresh follows.
    placed_.Add(placed);
    const Day today = LocalDay(std::time(nullptr));
    // No refresh before the first search, or for a period without today; while a search runs, the
    // refresh waits for OnFinished.
    if (!searched_ || today < pane_->From() || pane_->To() < today) return;
    if (search_->Running()) {
        refreshWaiting_ = true;
        return;
    }
    RefreshAfterOrder();
}

void HistoryTab::RefreshAfterOrder() {
    // Cleared first, so an order placed during this refresh flags a new one.
    refreshWaiting_ = false;
    // In the background, as the live view does: the rows stay shown until the new ones are in.
    search_->Search(context_.session, pane_->From(), pane_->To(), true);
}

void HistoryTab::OnStarted() {
    // Only a search the user asked for shows the wait cursor; the live view works in the background.
    if (search_->live() || waitCursor_) return;
    // The waitCursor_ check above keeps override cursors from stacking, since each one pushed
    // needs its own restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
    progressShown_.invalidate();
    pane_->SetStatus(QStringLiteral("조회 중입니다…"));
}

void HistoryTab::OnFinished(bool ok) {
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
    // Set on failure too: a failed search also leaves its outcome shown.
    searched_ = true;
    // Queued with a zero delay, so the refresh starts after this slot returns instead of from
    // inside the finished signal.
    if (refreshWaiting_) QTimer::singleShot(0, this, &HistoryTab::RefreshAfterOrder);
    // The filter is applied to the new rows before the counters are taken from it.
    filter_->RowsReplaced();
    ShowCounters();
    if (!ok) {
        pane_->SetStatus(search_->status(), true);
        return;
    }
    // A list that was cut short says so instead of its count.
    if (search_->status().isEmpty())
        pane_->SetStatus(QStringLiteral("%1건을 조회했습니다.").arg(list_.store().size()));
    else
        pane_->SetStatus(search_->status(), true);
    // A repeat keeps the user's place in the list.
    if (!selectedKey_.empty())
        for (std::size_t r = 0; r < list_.shownCount(); ++r)
            if (RowKey(list_, r) == selectedKey_) {
                // Looks the kept key up among the shown rows; when the order is gone, the
                // selection is left as the model has it.
                control_->setCurrentIndex(control_->model()->index(static_cast<int>(r), 0));
                break;
            }
    // The scroll position is restored even if the selected order was not found.
    control_->verticalScrollBar()->setValue(scroll_);
    NoteChanges();
}

void HistoryTab::NoteChanges() {
    const auto& changes = search_->changes();
    if (changes.empty()) return;
    QStringList lines;
    for (const StateChange& c : changes) {
        // Marked by key with the tick count, so the mark follows the order to whatever row it
        // takes.
        marked_[c.key] = clock_.TickCount();
        // storeRow is a row of the new store, so these cells belong to the changed order; a line
        // reads, for example, "(접수시각) (도착지)행 주문: (old) → (new)".
        const std::string_view accepted = list_.store().Cell(c.storeRow, kAcceptedAt);
        const std::string_view destination = list_.store().Cell(c.storeRow, kDestination);
        lines << QStringLiteral("%1 %2행 주문: %3 → %4")
                     .arg(core::FromCp949(accepted), core::FromCp949(destination),
                          core::FromCp949(c.oldState), core::FromCp949(c.newState));
    }
    // Set again so the view picks up the new marks.
    control_->reportModel()->SetMarker([this](std::size_t row) { return IsMarked(row); });
    const QString title = QStringLiteral("주문 상태가 바뀌었습니다");
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // The tray icon is made once, on the first change, and then reused.
        if (!tray_) {
            tray_ = new QSystemTrayIcon(windowIcon(), this);
            tray_->show();
        }
        tray_->showMessage(title, lines.join(QLatin1Char('\n')));
    }
    pane_->SetStatus(title + QStringLiteral(": ") + lines.join(QStringLiteral(", ")));
    // Each call schedules its own prune; a mark set later is younger than kMarkMs then and
    // survives it.
    QTimer::singleShot(kMarkMs, this, &HistoryTab::ForgetOldMarks);
}

void HistoryTab::ShowCounters() {
    if (filter_->Active())
        pane_->SetCounterTexts(FilteredCounterTexts(filter_->ShownTotals(), search_->totals()));
    else
        pane_->SetCounters(search_->totals());
}

bool HistoryTab::IsMarked(std::size_t storeRow) const {
    if (marked_.empty() || storeRow >= list_.store().size()) return false;
    const auto it = marked_.find(StoreRowKey(list_.store(), storeRow));
    // Unsigned subtraction survives the tick counter wrapping: marked at 4294967000 and now 200
    // gives 496, still under 5000.
    return it != marked_.end() && clock_.TickCount() - it->second < static_cast<std::uint32_t>(kMarkMs);
}

void HistoryTab::ForgetOldMarks() {
    const std::uint32_t now = clock_.TickCount();
    // Drops marks at least kMarkMs old, the same age at which IsMarked stops counting them.
    std::erase_if(marked_, [now](const auto& mark) {
        return now - mark.second >= static_cast<std::uint32_t>(kMarkMs);
    });
    // Set again so the view draws the rows without the dropped marks.
    control_->reportModel()->SetMarker([this](std::size_t row) { return IsMarked(row); });
}

void HistoryTab::ExportList() {
    lists::ExportForUser(*control_, kExportPrefix, context_);
}

void HistoryTab::PrintSlip(int shownRow) {
    using namespace core::session_field;
    if (shownRow < 0 || static_cast<std::size_t>(shownRow) >= list_.shownCount()) return;
    // The slip's path is built from the work folder, the session's branch and its login id.
    const std::string path =
        OrderSlipPathNow(context_.workFolder, core::SessionField(context_.session, kBranch),
                         core::SessionField(context_.session, kLoginId));
    // The 물품명 comes from the orders kept by OnOrderPlaced, when this row's order is among them.
    SaveAndOpenOrderSlip(path, list_, static_cast<std::size_t>(shownRow), context_.boxes, openFile,
                         placed_.GoodsNameOf(list_, static_cast<std::size_t>(shownRow)));
}

void HistoryTab::CopyRow(int shownRow) {
    if (shownRow < 0 || static_cast<std::size_t>(shownRow) >= list_.shownCount()) return;
    // Copies the row shown at that position in text form, after the same range check as PrintSlip.
    QApplication::clipboard()->setText(RowAsText(list_, static_cast<std::size_t>(shownRow)));
}

}  // namespace history
