/*
 * Builds the 일괄 접수 dialog around one BatchImport: the file line and buttons on top, then a
 * summary, the preview list, and rows of exclude/choose/progress and send/cancel/save/close
 * buttons. BatchImport's signals drive the view: rowsChanged schedules a coalesced refresh,
 * phaseChanged redraws at once, progress feeds the bar and rate label, and stopped shows a
 * warning. RefreshNow rebuilds every list line from import_.rows(), and ShowPhase then enables the
 * buttons for the current phase. The list may be sorted, so a line of the view is mapped back to
 * an index into rows() through StoreRow before any action uses it.
 */
#include "batch/batchimportwindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/appfonts.h"
#include "core/displaytext.h"
#include "order/placesearchdialog.h"
#include "platform/cp949.h"

namespace batch {
namespace {

// Positions of the preview columns. PreviewTraits' column list and the AppendRow call in
// RefreshNow give their cells in this same order, and kListColumns sizes the per-column vectors.
enum ListColumn : std::size_t {
    kNumber,
    kState,
    kReason,
    kOrigin,
    kDestination,
    kCompany,
    kVehicle,
    kPayment,
    kGoodsName,
    kReservation,
    kListColumns
};

const lists::ListTraits& PreviewTraits() {
    // Built once on first use and shared by every window. Only the 행 column sorts as a number, the
    // 상태 column is emphasised, and the list starts sorted by row number, ascending.
    static const lists::ListTraits traits = [] {
        using lists::kAlignCentre;
        lists::ListTraits t;
        t.columns = {{2, "", "행", 44, 1, kAlignCentre, 0, 1},
                     {2, "", "상태", 80, 1, kAlignCentre, 0, 1},
                     {2, "", "사유", 300, 1, 0, 0, 1},
                     {2, "", "출발지", 110, 1, 0, 0, 1},
                     {2, "", "도착지", 110, 1, 0, 0, 1},
                     {2, "", "도착지회사명", 100, 1, 0, 0, 1},
                     {2, "", "차량종류", 70, 1, kAlignCentre, 0, 1},
                     {2, "", "지불유형", 70, 1, kAlignCentre, 0, 1},
                     {2, "", "물품명", 90, 1, 0, 0, 1},
                     {2, "", "예약일시", 120, 1, kAlignCentre, 0, 1}};
        t.sortKinds.assign(kListColumns, lists::SortKind::Text);
        t.sortKinds[kNumber] = lists::SortKind::Integer;
        t.emphasised.assign(kListColumns, false);
        t.emphasised[kState] = true;
        t.money.assign(kListColumns, false);
        t.defaultSortColumn = kNumber;
        t.defaultAscending = true;
        return t;
    }();
    return traits;
}

constexpr const char* kLayoutSection = "BatchImport";
constexpr const char* kFileFilter = "주문 파일 (*.csv *.xlsx);;모든 파일 (*)";

// With auto-default off, a focused button does not become the dialog's default, so plain Enter
// cannot send or close; keyPressEvent also swallows Enter.
QPushButton* Button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setAccessibleName(text);
    return b;
}

// Row cells are UTF-8 but the list holds CP949. Text that CP949 cannot hold shows as an empty cell
// instead of failing the refresh.
std::string Cp949Of(const std::string& utf8) {
    return platform::Utf8ToCp949(utf8).value_or(std::string());
}

}  // namespace

BatchImportWindow::BatchImportWindow(core::AppContext& context, QWidget* parent)
    : QDialog(parent),
      context_(context),
      import_(context.service, context.session, context.tables),
      list_(PreviewTraits()) {
    setWindowTitle(QStringLiteral("일괄 접수"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setFont(core::DialogFont());

    auto* fileLabel = new QLabel(QStringLiteral("파일"), this);
    fileEdit_ = new QLineEdit(this);
    fileEdit_->setReadOnly(true);
    fileEdit_->setAccessibleName(QStringLiteral("파일"));
    fileEdit_->setPlaceholderText(QStringLiteral("CSV 또는 엑셀(.xlsx) 파일을 여세요"));
    fileLabel->setBuddy(fileEdit_);
    open_ = Button(QStringLiteral("파일 열기"), this);
    template_ = Button(QStringLiteral("양식 저장"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(fileLabel);
    top->addWidget(fileEdit_, 1);
    top->addWidget(open_);
    top->addWidget(template_);

    summary_ =
        new QLabel(QStringLiteral("파일을 열면 모든 행을 먼저 확인합니다. 확인이 끝나기 전에는 아무것도 "
                                  "보내지 않습니다."),
                   this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    unknown_ = new QLabel(this);
    unknown_->setTextFormat(Qt::PlainText);
    unknown_->setWordWrap(true);
    unknown_->hide();

    control_ = new lists::ReportView(list_, sort_, this);
    control_->setAccessibleName(QStringLiteral("주문 목록"));
    // Column widths and order come from the work folder's layout file under the BatchImport
    // section; the destructor saves them back there.
    control_->RestoreLayout(context_.workFolder + lists::kLayoutFileName, kLayoutSection);

    exclude_ = Button(QStringLiteral("제외"), this);
    exclude_->setToolTip(QStringLiteral("고른 행을 보내지 않습니다 (다시 누르면 포함) — Delete"));
    choose_ = Button(QStringLiteral("장소 선택"), this);
    choose_->setToolTip(QStringLiteral("선택 필요인 행의 장소를 고릅니다 — Enter 또는 두 번 클릭"));
    progress_ = new QProgressBar(this);
    progress_->setAccessibleName(QStringLiteral("진행"));
    progress_->setFormat(QStringLiteral("%v / %m"));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    // "0 / 1" before any file would say something that is not so.
    progress_->setTextVisible(false);
    rate_ = new QLabel(this);
    rate_->setTextFormat(Qt::PlainText);
    rate_->setMinimumWidth(110);
    auto* middle = new QHBoxLayout;
    middle->addWidget(exclude_);
    middle->addWidget(choose_);
    middle->addWidget(progress_, 1);
    middle->addWidget(rate_);

    send_ = Button(QStringLiteral("접수"), this);
    QFont strong = send_->font();
    strong.setBold(true);
    send_->setFont(strong);
    send_->setToolTip(QStringLiteral("준비인 행을 하나씩 보냅니다 — Ctrl+Enter"));
    cancel_ = Button(QStringLiteral("취소"), this);
    cancel_->setToolTip(QStringLiteral("지금 보내는 주문 다음에 멈춥니다"));
    save_ = Button(QStringLiteral("결과 저장"), this);
    save_->setToolTip(QStringLiteral("원래 열에 결과와 사유를 붙여 CSV로 저장합니다"));
    close_ = Button(QStringLiteral("닫기"), this);
    for (auto* b : {send_, cancel_, save_, close_}) b->setMinimumHeight(28);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(send_);
    bottom->addWidget(cancel_);
    bottom->addWidget(save_);
    bottom->addStretch(1);
    bottom->addWidget(close_);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(summary_);
    outer->addWidget(unknown_);
    outer->addWidget(control_, 1);
    outer->addLayout(middle);
    outer->addLayout(bottom);

    // A single-shot 100 ms timer folds a burst of rowsChanged (many search answers in a row) into
    // one rebuild. RefreshNow stops it, so a direct refresh also drops the pending one.
    refresh_ = new QTimer(this);
    refresh_->setSingleShot(true);
    refresh_->setInterval(100);
    connect(refresh_, &QTimer::timeout, this, &BatchImportWindow::RefreshNow);

    connect(open_, &QPushButton::clicked, this, &BatchImportWindow::ChooseFile);
    connect(template_, &QPushButton::clicked, this, &BatchImportWindow::SaveTemplateAs);
    connect(exclude_, &QPushButton::clicked, this, &BatchImportWindow::ToggleExcluded);
    connect(choose_, &QPushButton::clicked, this, [this] {
        if (const int row = CurrentRow(); row >= 0) ChoosePlaceForRow(static_cast<std::size_t>(row));
    });
    connect(send_, &QPushButton::clicked, this, &BatchImportWindow::SendOrders);
    connect(cancel_, &QPushButton::clicked, this, &BatchImportWindow::OnCancel);
    connect(save_, &QPushButton::clicked, this, &BatchImportWindow::SaveResultsAs);
    connect(close_, &QPushButton::clicked, this, &BatchImportWindow::close);
    // rowActivated gives a shown position, which differs from the row's index once the list is
    // sorted. StoreRow maps it back, and a position out of range is ignored.
    connect(control_, &lists::ReportView::rowActivated, this, [this](int shown) {
        if (shown >= 0 && static_cast<std::size_t>(shown) < list_.shownCount())
            ChoosePlaceForRow(list_.StoreRow(static_cast<std::size_t>(shown)));
    });
    connect(&import_, &BatchImport::rowsChanged, this, &BatchImportWindow::ScheduleRefresh);
    connect(&import_, &BatchImport::phaseChanged, this, &BatchImportWindow::RefreshNow);
    connect(&import_, &BatchImport::progress, this, &BatchImportWindow::OnProgress);
    // stopped already carries Korean text meant for the user, so it is shown as it comes.
    connect(&import_, &BatchImport::stopped, this,
            [this](const QString& why) { context_.boxes.Tell(why, core::BoxIcon::Warning); });
    // Sets the buttons for the Empty phase before any file is open.
    ShowPhase();
    resize(900, 560);
}

// The list is cleared before its layout is written to the layout file.
BatchImportWindow::~BatchImportWindow() {
    control_->Clear();
    control_->SaveLayout(context_.workFolder + lists::kLayoutFileName, kLayoutSection);
}

// Returns the first child button whose text matches exactly, or nullptr when there is none.
QPushButton* BatchImportWindow::button(const QString& text) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

bool BatchImportWindow::OpenFile(const std::string& path) {
    // When Open fails, its error goes to the user and the file line keeps the previous path, which
    // matches the rows BatchImport leaves in place.
    if (!import_.Open(path)) {
        context_.boxes.Tell(QString::fromStdString(import_.error()), core::BoxIcon::Warning);
        return false;
    }
    fileEdit_->setText(QString::fromStdString(path));
    // Columns that the file has but the import does not read are listed in a separate label; it is
    // hidden again when a later file has none.
    const auto& unknown = import_.columns().unknown;
    if (unknown.empty()) {
        unknown_->hide();
    } else {
        QStringList names;
        for (const auto& name : unknown) names << QString::fromStdString(name);
        unknown_->setText(
            QStringLiteral("알 수 없는 열은 읽지 않았습니다: %1").arg(names.join(QStringLiteral(", "))));
        unknown_->show();
    }
    RefreshNow();
    return true;
}

bool BatchImportWindow::SaveResultsTo(const std::string& path) {
    if (import_.SaveResults(path)) return true;
    context_.boxes.Tell(
        QStringLiteral("결과 파일을 저장하지 못했습니다:\n%1").arg(QString::fromStdString(path)),
        core::BoxIcon::Error);
    return false;
}

bool BatchImportWindow::SaveTemplateTo(const std::string& path) {
    if (BatchImport::SaveTemplate(path)) return true;
    context_.boxes.Tell(
        QStringLiteral("양식 파일을 저장하지 못했습니다:\n%1").arg(QString::fromStdString(path)),
        core::BoxIcon::Error);
    return false;
}

void BatchImportWindow::ChooseFile() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("주문 파일 열기"), QString(),
                                                      QString::fromUtf8(kFileFilter));
    if (!path.isEmpty()) OpenFile(path.toStdString());
}

void BatchImportWindow::SaveResultsAs() {
    // With no rows there is nothing to save. Otherwise the suggested name appends .결과.csv to the
    // opened file's full path, so orders.xlsx becomes orders.xlsx.결과.csv.
    if (import_.rows().empty()) return;
    const QString suggested = QString::fromStdString(import_.path()) + QStringLiteral(".결과.csv");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("결과 저장"), suggested,
                                                      QStringLiteral("CSV 파일 (*.csv)"));
    if (!path.isEmpty() && SaveResultsTo(path.toStdString()))
        context_.boxes.Tell(QStringLiteral("결과를 저장했습니다:\n%1").arg(path), core::BoxIcon::Information);
}

void BatchImportWindow::SaveTemplateAs() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("양식 저장"), QStringLiteral("일괄접수양식.csv"),
                                     QStringLiteral("CSV 파일 (*.csv)"));
    if (!path.isEmpty() && SaveTemplateTo(path.toStdString()))
        context_.boxes.Tell(QStringLiteral("양식을 저장했습니다:\n%1").arg(path), core::BoxIcon::Information);
}

void BatchImportWindow::SendOrders() {
    // Sending is offered only once every row has been checked. The count in the question is
    // SendableCount: the ready rows that are not excluded.
    if (import_.phase() != BatchImport::Phase::Checked) return;
    const std::size_t n = import_.SendableCount();
    if (n == 0) {
        context_.boxes.Tell(QStringLiteral("보낼 수 있는 준비 상태의 주문이 없습니다."),
                            core::BoxIcon::Information);
        return;
    }
    if (!context_.boxes.AskYesNo(QStringLiteral("준비인 주문 %1건을 접수하시겠습니까?").arg(n),
                                 core::BoxIcon::Question))
        return;
    // The switch to Sending reaches the window through phaseChanged, which redraws the list and
    // disables the buttons.
    import_.StartSending();
}

void BatchImportWindow::OnCancel() {
    // ShowPhase runs at once because cancelling() is now true, so the 취소 button turns off while
    // the row under way finishes.
    import_.Cancel();
    ShowPhase();
}

int BatchImportWindow::CurrentRow() const {
    // The view's row is a shown (sorted) position. The result is -1 when nothing is current or the
    // position lies past the shown rows.
    const QModelIndex current = control_->currentIndex();
    if (!current.isValid() || static_cast<std::size_t>(current.row()) >= list_.shownCount()) return -1;
    return static_cast<int>(list_.StoreRow(static_cast<std::size_t>(current.row())));
}

void BatchImportWindow::ToggleExcluded() {
    // Rows cannot change while a sending run reads them. Otherwise the current row's excluded flag
    // is flipped, so a second press includes the row again.
    if (import_.phase() == BatchImport::Phase::Sending) return;
    const int row = CurrentRow();
    if (row < 0) return;
    const auto i = static_cast<std::size_t>(row);
    import_.SetExcluded(i, !import_.rows()[i].excluded);
    RefreshNow();
}

void BatchImportWindow::ChoosePlaceForRow(std::size_t row) {
    // A search opens only for rows that wait for a choice (선택 필요) or were not found (찾을 수 없음), and
    // never during sending.
    if (row >= import_.rows().size() || import_.phase() == BatchImport::Phase::Sending) return;
    const BatchRow& r = import_.rows()[row];
    if (r.state != RowState::Choose && r.state != RowState::NotFound) return;
    // The origin is checked before the destination, and only the first open place gets a dialog,
    // so a row with both places open needs two calls. A row with an error opens no dialog.
    for (bool origin : {true, false}) {
        const RowPlace& place = origin ? r.origin : r.destination;
        if (place.state != PlaceState::Several && place.state != PlaceState::None) continue;
        if (!r.error.empty()) return;
        // The search starts from the cell's own text, converted from CP949.
        order::PlaceSearchDialog dialog(context_, core::FromCp949(place.text), this);
        dialog.setWindowTitle(QStringLiteral("지명 조회 - %1행 %2")
                                  .arg(r.number)
                                  .arg(origin ? QStringLiteral("출발지") : QStringLiteral("도착지")));
        // A cancelled dialog, or a result whose state is not 0, leaves the row as it was.
        if (dialog.exec() != QDialog::Accepted || dialog.result().state != 0) return;
        import_.ChoosePlace(row, origin, dialog.result());
        RefreshNow();
        return;
    }
}

void BatchImportWindow::ScheduleRefresh() {
    if (!refresh_->isActive()) refresh_->start();
}

void BatchImportWindow::RefreshNow() {
    refresh_->stop();
    // The current store row and column are remembered before Clear, so the same order stays
    // selected after the rebuild even if sorting moved it. With no current cell, the state column
    // is used.
    const int current = CurrentRow();
    const int column =
        control_->currentIndex().isValid() ? control_->currentIndex().column() : static_cast<int>(kState);
    control_->Clear();
    const auto& rows = import_.rows();
    const ColumnMap& map = import_.columns();
    list_.Reserve(rows.size(), rows.size() * 160);
    for (const BatchRow& r : rows) {
        const std::string number = std::to_string(r.number);
        // An excluded row shows 제외 in place of its state unless Settled() holds for it; a settled
        // row keeps its state text.
        const std::string state = Cp949Of(r.excluded && !r.Settled() ? "제외" : StateText(r.state));
        const std::string reason = Cp949Of(r.reason);
        // The place columns show the chosen place's description, or the cell as read while nothing
        // has been chosen.
        const std::string origin =
            Cp949Of(r.origin.shown.empty() ? r.Cell(map, Column::Origin) : r.origin.shown);
        const std::string destination =
            Cp949Of(r.destination.shown.empty() ? r.Cell(map, Column::Destination) : r.destination.shown);
        const std::string company = Cp949Of(r.Cell(map, Column::Company));
        const std::string vehicle = Cp949Of(r.Cell(map, Column::Vehicle));
        const std::string payment = Cp949Of(r.Cell(map, Column::Payment));
        const std::string goods = Cp949Of(r.Cell(map, Column::GoodsName));
        const std::string when = r.form.ReservationText();
        list_.AppendRow({number, state, reason, origin, destination, company, vehicle, payment, goods, when});
    }
    control_->Rebuild();
    if (current >= 0) {
        // Looks for the shown position that holds the remembered row. If that row is gone, nothing
        // is selected.
        for (std::size_t s = 0; s < list_.shownCount(); ++s) {
            if (list_.StoreRow(s) != static_cast<std::size_t>(current)) continue;
            control_->setCurrentIndex(control_->model()->index(static_cast<int>(s), column));
            break;
        }
    }

    auto count = [this](RowState s) { return import_.Count(s); };
    // The summary keeps its opening hint until a file with rows is open. Here 준비 counts the
    // sendable rows and 제외 the excluded ones.
    if (!rows.empty()) {
        summary_->setText(
            QStringLiteral("전체 %1건 · 준비 %2 · 선택 필요 %3 · 찾을 수 없음 %4 · 오류 %5 · 접수됨 %6 · "
                           "거절 %7 · 확인 필요 %8 · 제외 %9")
                .arg(rows.size())
                .arg(import_.SendableCount())
                .arg(count(RowState::Choose))
                .arg(count(RowState::NotFound))
                .arg(count(RowState::Error))
                .arg(count(RowState::Accepted))
                .arg(count(RowState::Refused))
                .arg(count(RowState::Unconfirmed))
                .arg(import_.ExcludedCount()));
    }
    ShowPhase();
}

// Opening a file is blocked while searches run or orders go out. 제외, 장소 선택 and 결과 저장 work only in
// Checked, and 취소 works only while sending and not already cancelling.
void BatchImportWindow::ShowPhase() {
    const auto phase = import_.phase();
    const bool sending = phase == BatchImport::Phase::Sending;
    const bool checked = phase == BatchImport::Phase::Checked;
    open_->setEnabled(!sending && phase != BatchImport::Phase::Searching);
    send_->setEnabled(checked && import_.SendableCount() > 0);
    cancel_->setEnabled(sending && !import_.cancelling());
    save_->setEnabled(checked && !import_.rows().empty());
    exclude_->setEnabled(checked);
    choose_->setEnabled(checked);
}

void BatchImportWindow::OnProgress(int done, int total, double perSecond, bool sending) {
    // With a total of 0, the range stays 0..1 and both the text and the rate are hidden. For
    // example, perSecond 2.26 while sending reads "접수 초당 2.3건".
    progress_->setRange(0, total > 0 ? total : 1);
    progress_->setValue(done);
    progress_->setTextVisible(total > 0);
    rate_->setText(total > 0 ? QStringLiteral("%1 초당 %2건")
                                   .arg(sending ? QStringLiteral("접수") : QStringLiteral("확인"))
                                   .arg(perSecond, 0, 'f', 1)
                             : QString());
}

void BatchImportWindow::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Enter sends from anywhere in the window, with either Return or the keypad Enter.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        SendOrders();
        return;
    }
    // Delete acts only while the list has focus, so elsewhere the key keeps its usual meaning.
    if (event->key() == Qt::Key_Delete && control_->hasFocus()) {
        ToggleExcluded();
        return;
    }
    // Enter must not close the window or press a button by itself; Escape closes it as 닫기 does, but
    // not while orders go out.
    const bool sending = import_.phase() == BatchImport::Phase::Sending;
    // Escape is swallowed while sending because QDialog handles Escape through reject(), which
    // hides the window without going through closeEvent's check.
    if (enter || (event->key() == Qt::Key_Escape && sending)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Closing is refused during sending; the user must cancel and let the row under way end first.
void BatchImportWindow::closeEvent(QCloseEvent* event) {
    if (import_.phase() == BatchImport::Phase::Sending) {
        context_.boxes.Tell(QStringLiteral("주문을 보내는 중에는 닫을 수 없습니다. 먼저 취소하세요."),
                            core::BoxIcon::Warning);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace batch
