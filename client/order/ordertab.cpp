/*
 * Collects one order on a single tab and keeps everything the user sets in form_, an order draft.
 * Every user change goes through ScheduleDraftSave, which restarts a 500 ms single-shot timer
 * whose timeout writes form_ to a draft file for the session; the constructor reloads that file.
 * PlaceOrder copies the typed texts into form_ as CP949 bytes, asks for confirmation with an
 * optional quick fee line, sends the order, and on success removes the draft and emits
 * orderPlaced. RepeatOrder rebuilds form_ from a past order, tries to resolve its two places, and
 * lists in repeatNotice_ what it could not carry over. While widgets are filled from code,
 * restoring_ must be set so their change signals do not schedule a save.
 */
#include "order/ordertab.h"

#include <QCheckBox>
#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>

#include "clients/clientbookdialog.h"
#include "core/appfonts.h"
#include "core/displaytext.h"
#include "core/sessionfields.h"
#include "lists/formatamount.h"
#include "order/buttongrouprow.h"
#include "order/cargooptionspopup.h"
#include "order/cliententrydialog.h"
#include "order/elidedlabel.h"
#include "order/feeinquiry.h"
#include "order/orderdraft.h"
#include "order/placesearchdialog.h"
#include "order/terminalpickupdialog.h"
#include "order/timepickerpopup.h"
#include "platform/cp949.h"
#include "protocol/services.h"

namespace order {
namespace {

using clients::client_field::kTown;
// How long the confirmation waits for the fee line before it asks without it.
constexpr int kFeeLineWaitMs = 1000;

// The buddy lets the caption's mnemonic move focus to its widget, and the fixed width of 52 makes
// the widgets beside the captions start at one column.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    label->setFixedWidth(52);
    return label;
}

// The accessible name is also how edit() finds the field again, and TakeTypedTexts passes it to
// TypedToCp949 to name the field in its message.
QLineEdit* Edit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setAccessibleName(name);
    e->setFixedHeight(22);
    return e;
}

// Not auto-default, so a focused button does not turn into a default button that Enter would
// press.
QPushButton* Button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

// Names keep the table's order, so a button's index in a row is the index of its entry in the
// table.
QStringList Names(const core::CodeTable& table) {
    QStringList names;
    for (const auto& e : table) names << core::FromCp949(e.name);
    return names;
}

// "\n" from the edit as the Windows edit gives it, "\r\n".
QString WithCrLf(QString text) {
    // Used on the way into form_.message, and WithoutCr undoes it for display, so "a\nb" is stored
    // as "a\r\nb" and shown again as "a\nb".
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Drops every '\r', including a lone one that has no '\n' after it.
QString WithoutCr(QString text) {
    return text.remove(QLatin1Char('\r'));
}

// Zero-padded to two digits, with both ends included: Numbers(0, 50, 10) gives 00, 10, 20, 30, 40,
// 50. step must be positive for the loop to end.
QStringList Numbers(int from, int to, int step) {
    QStringList out;
    for (int v = from; v <= to; v += step) out << QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    return out;
}

}  // namespace

// BuildScreen must run first, because InitialiseForm's values and the draft are then shown through
// the widgets it creates.
OrderTab::OrderTab(core::AppContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setFont(core::DialogFont());
    BuildScreen();
    InitialiseForm(form_, context_.session, context_.tables);
    // Taken from the edit's text rather than from a QDate, so form_ holds the same yyyy-MM-dd text
    // the edit shows, which is today at this point.
    form_.reservationDate = date_->text().toStdString();

    const SessionRecord& s = context_.session;
    // Session field 4 is shown after "ID : ".
    idLabel_->setText(QStringLiteral("ID : ") + core::FromCp949(core::SessionField(s, 4)));
    for (std::size_t i = 0; i < kOrdererFields; ++i)
        ordererEdits_[i]->setText(core::FromCp949(core::SessionField(s, kOrdererSessionFields[i])));
    // A read-only copy of session field 23, renewed by RefreshFromSession each time the tab is
    // shown.
    securityMemo_->setText(core::FromCp949(core::SessionField(s, 23)));
    // The base place shows by its display name until another origin is chosen.
    originEdit_->setText(core::FromCp949(form_.originText));
    // Remembered so that RefreshFromSession can tell whether the user has typed over the base
    // place's name.
    baseOriginShown_ = originEdit_->text();
    // The origin is tracked as the base place only when session field 15 is non-empty.
    originIsBase_ = !core::SessionField(s, 15).empty();
    // Each index is cast to Row, so rows_ must follow the Row enum's order, as the captions in
    // BuildScreen do.
    for (std::size_t r = 0; r < kRowCount; ++r)
        rows_[r]->SetNames(Names(RowTable(context_.tables, static_cast<Row>(r))));
    // The arrow keys pass 화물 without its options; Space or a click opens them.
    if (QPushButton* cargo = rows_[static_cast<std::size_t>(Row::Vehicle)]->button(kCargoButton);
        cargo->isVisibleTo(this))
        cargo->setToolTip(cargo->toolTip() + QStringLiteral("\nSpace: 차종 선택"));

    // What was being typed when the program last ended, for this branch and user.
    if (auto draft = LoadUserDraft(context_.workFolder, std::string(core::SessionField(s, 2)),
                                   std::string(core::SessionField(s, 4)))) {
        // Called while form_ still holds the freshly initialised values, before the draft replaces
        // them. The names it returns are reported further down.
        const std::vector<std::string> replaced = CheckRestoredDraft(*draft, form_, context_.tables);
        form_ = *draft;
        // The base place is still followed only if the restored origin has the same place code as
        // session field 15. A draft with another origin stops RefreshFromSession from overwriting
        // it.
        originIsBase_ =
            originIsBase_ && form_.origin[clients::client_field::kPlaceCode] == core::SessionField(s, 15);
        // setPlainText and setDate fire change signals. With restoring_ set, ScheduleDraftSave
        // skips the timer, so loading the draft does not save it straight back.
        restoring_ = true;
        ShowFormTexts();
        for (std::size_t i = 0; i < kOrdererFields; ++i) {
            // A value in ordererTyped marks a field the user typed. Setting the flag again keeps
            // RefreshFromSession and the order from using the session's value for that field.
            ordererEdited_[i] = form_.ordererTyped[i].has_value();
            if (ordererEdited_[i]) ordererEdits_[i]->setText(core::FromCp949(*form_.ordererTyped[i]));
        }
        // Only a valid yyyy-MM-dd date moves the edit; otherwise it keeps today.
        const QDate date =
            QDate::fromString(QString::fromStdString(form_.reservationDate), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid()) date_->setDate(date);
        restoring_ = false;
        // Reported after restoring_ is cleared, with the names of the replaced fields joined by
        // commas.
        if (!replaced.empty()) {
            QStringList names;
            for (const std::string& name : replaced) names << QString::fromStdString(name);
            context_.boxes.Tell(
                QStringLiteral("임시 저장된 주문에 읽을 수 없는 값이 있어 처음 값으로 바꾸었습니다: %1\n"
                               "주문하기 전에 확인하세요.")
                    .arg(names.join(QStringLiteral(", "))),
                core::BoxIcon::Warning);
        }
    }
    // ShowFormTexts put back only the texts. ShowForm applies the row selections, the reservation
    // controls and the place lines, for a fresh form and for a restored one alike.
    ShowForm();
}

// Built from the same session fields 2 and 4 as LoadUserDraft, so saves and RemoveDraft reach the
// file the constructor loaded.
std::string OrderTab::DraftPath() const {
    return order::DraftPath(context_.workFolder, std::string(core::SessionField(context_.session, 2)),
                            std::string(core::SessionField(context_.session, 4)));
}

void OrderTab::BuildScreen() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    outer->setSpacing(4);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("주문자 정보"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: #1f3552;"));
    idLabel_ = new QLabel(this);
    idLabel_->setTextFormat(Qt::PlainText);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(idLabel_);
    outer->addLayout(header);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    QLineEdit* orderer = Edit(QStringLiteral("주문자"), this);
    QLineEdit* department = Edit(QStringLiteral("부서명"), this);
    QLineEdit* phone = Edit(QStringLiteral("전화번호"), this);
    QLineEdit* mobile = Edit(QStringLiteral("핸드폰"), this);
    // This order must match kOrdererSessionFields and the indices of form_.ordererTyped and
    // ordererEdited_.
    ordererEdits_ = {orderer, department, phone, mobile};
    securityMemo_ = Edit(QStringLiteral("보안메모"), this);
    securityMemo_->setReadOnly(true);
    grid->addWidget(Caption(QStringLiteral("주문자"), orderer, this), 0, 0);
    grid->addWidget(orderer, 0, 1, 1, 2);
    grid->addWidget(Caption(QStringLiteral("부서명"), department, this), 0, 3);
    grid->addWidget(department, 0, 4, 1, 2);
    grid->addWidget(Caption(QStringLiteral("전화번호"), phone, this), 1, 0);
    grid->addWidget(phone, 1, 1, 1, 2);
    grid->addWidget(Caption(QStringLiteral("핸드폰"), mobile, this), 1, 3);
    grid->addWidget(mobile, 1, 4, 1, 2);
    grid->addWidget(Caption(QStringLiteral("보안메모"), securityMemo_, this), 2, 0);
    grid->addWidget(securityMemo_, 2, 1, 1, 5);
    originEdit_ = Edit(QStringLiteral("출발지"), this);
    destinationEdit_ = Edit(QStringLiteral("도착지"), this);
    originButton_ = Button(QStringLiteral("+"), this);
    destinationButton_ = Button(QStringLiteral("+"), this);
    originButton_->setAccessibleName(QStringLiteral("출발지 선택"));
    destinationButton_->setAccessibleName(QStringLiteral("도착지 선택"));
    for (auto* b : {originButton_, destinationButton_}) b->setFixedSize(24, 22);
    grid->addWidget(Caption(QStringLiteral("출발지"), originEdit_, this), 3, 0);
    grid->addWidget(originEdit_, 3, 1);
    grid->addWidget(originButton_, 3, 2);
    grid->addWidget(Caption(QStringLiteral("도착지"), destinationEdit_, this), 3, 3);
    grid->addWidget(destinationEdit_, 3, 4);
    grid->addWidget(destinationButton_, 3, 5);
    // Many places share a 동: the lines say which one was chosen.
    originLine_ = new ElidedLabel(this);
    destinationLine_ = new ElidedLabel(this);
    for (ElidedLabel* line : {originLine_, destinationLine_})
        line->setStyleSheet(QStringLiteral("color: #3d5a80;"));
    grid->addWidget(originLine_, 4, 1, 1, 5);
    grid->addWidget(destinationLine_, 5, 1, 1, 5);
    // Only the two place edits' columns stretch; the captions and "+" buttons keep their fixed
    // widths.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    // Hidden until ShowRepeatNotice has lines to show. While it is visible, each ScheduleDraftSave
    // rebuilds it.
    repeatNotice_ = new QLabel(this);
    repeatNotice_->setTextFormat(Qt::PlainText);
    repeatNotice_->setWordWrap(true);
    repeatNotice_->setStyleSheet(QStringLiteral("color: #c0392b; font-weight: bold;"));
    repeatNotice_->hide();
    grid->addWidget(repeatNotice_, 6, 1, 1, 5);
    outer->addLayout(grid);

    // One caption per Row, in enum order. ChooseInRow removes its repeat-notice entry by the exact
    // text "지불유형".
    const QString captions[kRowCount] = {QStringLiteral("경로구분"), QStringLiteral("차량종류"),
                                         QStringLiteral("물품종류"), QStringLiteral("지불유형")};
    for (std::size_t r = 0; r < kRowCount; ++r) {
        rows_[r] = new ButtonGroupRow(captions[r], this);
        const Row row = static_cast<Row>(r);
        // A press goes to ChooseInRow, which may open the cargo options; a move only records the
        // index in OnGroupMoved. row is captured by value for each row.
        connect(rows_[r], &ButtonGroupRow::pressed, this,
                [this, row](int index) { ChooseInRow(row, index); });
        connect(rows_[r], &ButtonGroupRow::moved, this, [this, row](int index) { OnGroupMoved(row, index); });
        outer->addWidget(rows_[r]);
    }

    message_ = new QPlainTextEdit(this);
    message_->setAccessibleName(QStringLiteral("전달사항"));
    // Tab moves focus out of the message instead of typing a tab character.
    message_->setTabChangesFocus(true);
    message_->setFixedHeight(44);
    auto* messageRow = new QHBoxLayout;
    auto* messageLabel = Caption(QStringLiteral("전달사항"), message_, this);
    messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    messageRow->addWidget(messageLabel);
    messageRow->addWidget(message_, 1);
    outer->addLayout(messageRow);

    goodsName_ = Edit(QStringLiteral("물품명"), this);
    regular_ = Edit(QStringLiteral("정기배송"), this);
    regular_->setFixedWidth(44);
    auto* goodsRow = new QHBoxLayout;
    goodsRow->setSpacing(4);
    goodsRow->addWidget(Caption(QStringLiteral("물품명"), goodsName_, this));
    goodsRow->addWidget(goodsName_, 1);
    auto* regularLabel = new QLabel(QStringLiteral("정기배송"), this);
    regularLabel->setBuddy(regular_);
    goodsRow->addWidget(regularLabel);
    goodsRow->addWidget(regular_);
    goodsRow->addWidget(new QLabel(QStringLiteral("시"), this));
    auto* terminal = Button(QStringLiteral("터미널픽업"), this);
    goodsRow->addWidget(terminal);
    outer->addLayout(goodsRow);

    remarks_ = Edit(QStringLiteral("기타사항"), this);
    auto* remarksRow = new QHBoxLayout;
    remarksRow->addWidget(Caption(QStringLiteral("기타사항"), remarks_, this));
    remarksRow->addWidget(remarks_, 1);
    outer->addLayout(remarksRow);

    reserve_ = new QCheckBox(QStringLiteral("예약설정"), this);
    // Starts at today; a restored or repeated form may set another date.
    date_ = new QDateEdit(QDate::currentDate(), this);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));  // the Korean short date on every machine
    date_->setCalendarPopup(true);
    date_->setAccessibleName(QStringLiteral("예약 날짜"));
    time_ = Edit(QStringLiteral("예약 시간"), this);
    // Read-only: the time is set only through the popup behind timeButton_.
    time_->setReadOnly(true);
    time_->setFixedWidth(56);
    timeButton_ = Button(QStringLiteral("+"), this);
    timeButton_->setAccessibleName(QStringLiteral("예약 시간 선택"));
    timeButton_->setFixedSize(24, 22);
    // Short enough for the row beside the time; the whole sentence is its tooltip and what is read out.
    reservationPassed_ = new QLabel(QStringLiteral("지난 시간"), this);
    reservationPassed_->setStyleSheet(QStringLiteral("color: #c0392b; font-weight: bold;"));
    reservationPassed_->setToolTip(QStringLiteral("예약시간이 이미 지났습니다. 확인하세요."));
    reservationPassed_->setAccessibleName(reservationPassed_->toolTip());
    reservationPassed_->hide();
    auto* reserveRow = new QHBoxLayout;
    reserveRow->addWidget(reserve_);
    reserveRow->addWidget(date_);
    reserveRow->addWidget(time_);
    reserveRow->addWidget(timeButton_);
    reserveRow->addWidget(reservationPassed_);
    reserveRow->addStretch(1);
    outer->addLayout(reserveRow);

    auto* manage = Button(QStringLiteral("거래처 관리"), this);
    manage->setObjectName(QStringLiteral("customerManage"));
    auto* fee = Button(QStringLiteral("요금조회"), this);
    auto* batchImport = Button(QStringLiteral("일괄 접수"), this);
    batchImport->setToolTip(QStringLiteral("CSV나 엑셀 파일의 주문을 한꺼번에 확인하고 접수합니다"));
    auto* submit = Button(QStringLiteral("주문하기"), this);
    QFont strong = submit->font();
    strong.setBold(true);
    submit->setFont(strong);
    for (auto* b : {manage, fee, batchImport, submit}) b->setMinimumHeight(30);
    submit->setMinimumWidth(110);
    auto* actions = new QHBoxLayout;
    actions->addWidget(manage);
    actions->addWidget(fee);
    actions->addWidget(batchImport);
    actions->addStretch(1);
    actions->addWidget(submit);
    // The stretch comes before the action row, so the buttons stay at the bottom as the tab grows.
    outer->addStretch(1);
    outer->addLayout(actions);

    // Each ScheduleDraftSave restarts the timer, so a burst of typing writes the draft once, 500
    // ms after the last change.
    draftTimer_ = new QTimer(this);
    draftTimer_->setSingleShot(true);
    draftTimer_->setInterval(500);
    connect(draftTimer_, &QTimer::timeout, this, &OrderTab::SaveDraftNow);

    connect(originEdit_, &QLineEdit::returnPressed, this, [this] { FindPlace(true); });
    connect(destinationEdit_, &QLineEdit::returnPressed, this, [this] { FindPlace(false); });
    connect(originButton_, &QPushButton::clicked, this, [this] { PickPlace(true); });
    connect(destinationButton_, &QPushButton::clicked, this, [this] { PickPlace(false); });
    connect(terminal, &QPushButton::clicked, this, &OrderTab::PickTerminal);
    connect(reserve_, &QCheckBox::toggled, this, &OrderTab::SetReservation);
    connect(timeButton_, &QPushButton::clicked, this, &OrderTab::PickReservationTime);
    connect(manage, &QPushButton::clicked, this, &OrderTab::OpenClientBook);
    connect(fee, &QPushButton::clicked, this, &OrderTab::AskFee);
    connect(submit, &QPushButton::clicked, this, &OrderTab::PlaceOrder);
    // Anywhere on the tab, without leaving the keyboard; a place edit's own Enter still searches.
    submit->setToolTip(QStringLiteral("주문하기 (Ctrl+Enter)"));
    auto* orderKey = new QShortcut(this);
    // Both the main Return key and the keypad Enter, each with Ctrl.
    orderKey->setKeys({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // Active only while focus is in this tab or one of its children, so other tabs keep Ctrl+Enter
    // for themselves.
    orderKey->setContext(Qt::WidgetWithChildrenShortcut);
    // click() runs the same clicked path, and so PlaceOrder, as pressing the button.
    connect(orderKey, &QShortcut::activated, submit, &QPushButton::click);
    // Tab goes the way the eye does: each place edit, then its "+".
    setTabOrder(originEdit_, originButton_);
    setTabOrder(originButton_, destinationEdit_);
    setTabOrder(destinationEdit_, destinationButton_);
    // Only forwarded as a signal; the import itself does not happen on this tab.
    connect(batchImport, &QPushButton::clicked, this, &OrderTab::batchImportRequested);
    // textEdited fires for user edits only, not for setText, so filling these edits from code
    // never schedules a save.
    for (QLineEdit* e : {goodsName_, regular_, remarks_, originEdit_, destinationEdit_})
        connect(e, &QLineEdit::textEdited, this, &OrderTab::ScheduleDraftSave);
    for (std::size_t i = 0; i < kOrdererFields; ++i)
        connect(ordererEdits_[i], &QLineEdit::textEdited, this, [this, i] {
            // From now on the form sends what the user typed here, not the session's value.
            ordererEdited_[i] = true;
            ScheduleDraftSave();
        });
    // textChanged also fires on setPlainText, which is why the code that fills the message sets
    // restoring_ first.
    connect(message_, &QPlainTextEdit::textChanged, this, &OrderTab::ScheduleDraftSave);
    // form_ takes the new date before the passed-time label is redrawn from it.
    connect(date_, &QDateEdit::dateChanged, this, [this] {
        form_.reservationDate = date_->text().toStdString();
        ShowReservationState();
        ScheduleDraftSave();
    });
}

// Pushes form_ out to the widgets. The blocker keeps setChecked from calling SetReservation, which
// itself calls ShowForm.
void OrderTab::ShowForm() {
    for (std::size_t r = 0; r < kRowCount; ++r) rows_[r]->Select(form_.selected[r]);
    const QSignalBlocker block(reserve_);
    reserve_->setChecked(form_.reserved);
    for (QWidget* w :
         {static_cast<QWidget*>(date_), static_cast<QWidget*>(time_), static_cast<QWidget*>(timeButton_)})
        w->setEnabled(form_.reserved);
    // The time edit is blank whenever no reservation is set, whatever hour and minute form_ holds.
    time_->setText(form_.reserved ? QString::fromStdString(form_.TimeText()) : QString());
    ShowReservationState();
    ShowPlaceLines();
}

void OrderTab::ShowFormTexts() {
    originEdit_->setText(core::FromCp949(form_.originText));
    destinationEdit_->setText(core::FromCp949(form_.destinationText));
    message_->setPlainText(WithoutCr(core::FromCp949(form_.message)));
    goodsName_->setText(core::FromCp949(form_.goodsName));
    regular_->setText(core::FromCp949(form_.regular));
    remarks_->setText(core::FromCp949(form_.remarks));
}

// One line and one tooltip per side. An empty place label shows "(선택한 장소 없음)", and the tooltip
// then gives only the Enter hint.
void OrderTab::ShowPlaceLines() {
    const struct {
        const PlaceLabel& label;
        ElidedLabel* line;
        QLineEdit* edit;
        QString side;
    } places[] = {{form_.originPlace, originLine_, originEdit_, QStringLiteral("출발")},
                  {form_.destinationPlace, destinationLine_, destinationEdit_, QStringLiteral("도착")}};
    for (const auto& p : places) {
        const QString text = core::FromCp949(PlaceLabelText(p.label));
        p.line->SetLine(p.side + QStringLiteral(": ") +
                        (text.isEmpty() ? QStringLiteral("(선택한 장소 없음)") : text));
        p.edit->setToolTip(text.isEmpty() ? QStringLiteral("Enter: 지명 검색")
                                          : text + QStringLiteral("\nEnter: 지명 검색"));
        p.edit->setAccessibleDescription(text);
    }
}

void OrderTab::ShowReservationState() {
    // Judged against the wall clock at the moment of the call, so it is redrawn only where this
    // method is called.
    reservationPassed_->setVisible(ReservationHasPassed(form_, std::time(nullptr)));
}

// Returns the first child edit whose accessible name matches, or null when none does.
QLineEdit* OrderTab::edit(const QString& accessibleName) const {
    for (auto* e : findChildren<QLineEdit*>())
        if (e->accessibleName() == accessibleName) return e;
    return nullptr;
}

// Matches on the button's text. Several buttons read "+", so the text is a usable key only for
// unique ones such as "주문하기".
QPushButton* OrderTab::button(const QString& text) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// While the repeat notice is visible it is rebuilt, so a line about a place that has since been
// set goes away as soon as the form changes.
void OrderTab::ScheduleDraftSave() {
    if (!restoring_) draftTimer_->start();
    if (!repeatNotice_->isHidden()) ShowRepeatNotice();
}

// With tell true (ordering), a text that cannot be converted is reported under the field's
// accessible name and focused, and the method returns false at the first such field. Fields taken
// before it are already updated. With tell false (the draft), a failed conversion leaves the old
// bytes in place and the method goes on.
bool OrderTab::TakeTypedTexts(bool tell) {
    // For the draft a text that cannot be kept keeps its last good form; an order is not sent with it.
    auto take = [&](const QString& text, QWidget* from, std::string& into) {
        auto bytes =
            tell ? core::TypedToCp949(text, from->accessibleName(), context_.boxes) : core::ToCp949(text);
        if (bytes) {
            into = std::move(*bytes);
            return true;
        }
        if (tell) from->setFocus();
        return !tell;
    };
    for (std::size_t i = 0; i < kOrdererFields; ++i) {
        // Fields the user never typed are not copied, so the order keeps the session's values for
        // them.
        if (!ordererEdited_[i]) continue;
        // Starts from the bytes typed before, so a failed draft conversion leaves the last good
        // text in ordererTyped.
        std::string typed = form_.ordererTyped[i].value_or(std::string());
        if (!take(ordererEdits_[i]->text(), ordererEdits_[i], typed)) return false;
        form_.ordererTyped[i] = std::move(typed);
    }
    const struct {
        QString text;
        QWidget* from;
        std::string* into;
    } fields[] = {{WithCrLf(message_->toPlainText()), message_, &form_.message},
                  {goodsName_->text(), goodsName_, &form_.goodsName},
                  {regular_->text(), regular_, &form_.regular},
                  {remarks_->text(), remarks_, &form_.remarks},
                  {originEdit_->text(), originEdit_, &form_.originText},
                  {destinationEdit_->text(), destinationEdit_, &form_.destinationText}};
    // Taken in the order message, goods, regular, remarks, origin, destination, so with tell the
    // focus lands on the first field that cannot be converted. The message goes in with "\r\n"
    // line ends.
    for (const auto& f : fields)
        if (!take(f.text, f.from, *f.into)) return false;
    form_.reservationDate = date_->text().toStdString();
    return true;
}

// Stopped first, so a direct call does not leave a pending save behind to write a second time.
// Conversion failures are ignored here.
void OrderTab::SaveDraftNow() {
    draftTimer_->stop();
    TakeTypedTexts(false);
    SaveDraft(DraftPath(), std::string(core::SessionField(context_.session, 2)),
              std::string(core::SessionField(context_.session, 4)), form_);
}

void OrderTab::ChooseInRow(Row row, int index) {
    form_.Selected(row) = index;
    // Picking a payment type by hand removes the repeat notice's line about the payment type;
    // ScheduleDraftSave then redraws the notice.
    if (row == Row::Payment) std::erase(repeatNotTaken_, std::string("지불유형"));
    // The cargo button opens two vehicle-kind lists at the cursor, preselected with form_.cargo.
    // If the popup is cancelled, the row still selects cargo and the earlier kinds stay.
    if (row == Row::Vehicle && index == kCargoButton) {
        CargoOptionsPopup popup(QStringLiteral("차종 선택"), Names(context_.tables.VehicleKindTable1()),
                                Names(context_.tables.VehicleKindTable2()), form_.cargo.kind1,
                                form_.cargo.kind2, QCursor::pos(), this);
        if (popup.exec() == QDialog::Accepted) form_.cargo = {popup.leftIndex(), popup.rightIndex()};
    }
    ScheduleDraftSave();
}

// Moving with the arrow keys only records the index, so passing over cargo never opens its popup.
void OrderTab::OnGroupMoved(Row row, int index) {
    form_.Selected(row) = index;
    ScheduleDraftSave();
}

// Any search stops the origin from following the base place, even if the search finds nothing.
void OrderTab::FindPlace(bool origin) {
    if (origin) originIsBase_ = false;
    QLineEdit* edit = origin ? originEdit_ : destinationEdit_;
    clients::ClientEntry& entry = origin ? form_.origin : form_.destination;
    PoiRecord chosen;
    if (SearchPlace(context_, edit->text(), entry, PoiCaller::OrderOrAccount, window(), &chosen)) {
        (origin ? form_.originPlace : form_.destinationPlace) = PlaceLabelOfPoi(chosen);
        ShowPlaceLines();
    }
    // Runs whether or not a place was chosen, so after a cancelled search the edit shows the
    // entry's town again instead of what was typed.
    edit->setText(core::FromCp949(entry[kTown]));
    ScheduleDraftSave();
}

void OrderTab::PickPlace(bool origin) {
    QPushButton* pressed = origin ? originButton_ : destinationButton_;
    // The dialog opens just below the pressed button, at the window frame's left edge, 10 px
    // further right for the destination.
    const QPoint below = pressed->mapToGlobal(QPoint(0, pressed->height()));
    const int left = window()->frameGeometry().left() + (origin ? 0 : 10);
    clients::ClientEntry& entry = origin ? form_.origin : form_.destination;
    if (origin) originIsBase_ = false;
    // A copy taken before the dialog, so the test below can see whether the dialog changed the
    // entry.
    const clients::ClientEntry before = entry;
    ClientEntryDialog dialog(context_, origin ? ClientEntryDialog::kOrigin : ClientEntryDialog::kDestination,
                             entry, left, below.y(), window());
    // On rejection the edit and the place line stay as they were, but originIsBase_ has already
    // been cleared.
    if (dialog.exec() != QDialog::Accepted) return;
    (origin ? originEdit_ : destinationEdit_)->setText(core::FromCp949(entry[kTown]));
    // "닫기" accepts without a change: the place shown stays the one chosen before.
    if (entry.texts != before.texts) {
        (origin ? form_.originPlace : form_.destinationPlace) = PlaceLabelOfClient(entry);
        ShowPlaceLines();
    }
    ScheduleDraftSave();
}

// Called by the client book's order feed; the client replaces the whole entry for that side and
// becomes its place line.
void OrderTab::UseClient(bool origin, const clients::ClientEntry& client) {
    if (origin) originIsBase_ = false;
    clients::ClientEntry& entry = origin ? form_.origin : form_.destination;
    entry = client;
    entry.position = 0;
    (origin ? originEdit_ : destinationEdit_)->setText(core::FromCp949(entry[kTown]));
    (origin ? form_.originPlace : form_.destinationPlace) = PlaceLabelOfClient(entry);
    ShowPlaceLines();
    ScheduleDraftSave();
}

// Manage mode, with two hooks. The place search runs SearchPlace with empty text, and the order
// feed sends a chosen client straight into this form's origin or destination through UseClient.
void OrderTab::OpenClientBook() {
    clients::ClientBookDialog dialog(context_, clients::ClientBookDialog::Mode::Manage, nullptr, window());
    dialog.SetPlaceSearch([this](QWidget* parent, clients::ClientEntry& place) {
        return SearchPlace(context_, QString(), place, PoiCaller::ClientEntryDialog, parent);
    });
    dialog.SetOrderFeed(
        [this](bool origin, const clients::ClientEntry& client) { UseClient(origin, client); });
    dialog.exec();
}

void OrderTab::PickTerminal() {
    TerminalPickupDialog dialog(context_.boxes, QCursor::pos(), window());
    // Cancelling clears any earlier terminal pickup text instead of keeping it.
    form_.terminalPickupText = dialog.exec() == QDialog::Accepted ? dialog.text() : std::string();
    ScheduleDraftSave();
}

// Connected to toggled; ShowForm does not come back here, because it blocks the check box's
// signals.
void OrderTab::SetReservation(bool on) {
    form_.reserved = on;
    std::erase(repeatNotTaken_, std::string("예약시간"));
    ShowForm();
    ScheduleDraftSave();
}

void OrderTab::PickReservationTime() {
    // Hours are 00 to 23 and minutes are 00 to 50 in steps of 10, so minute index 3 is "30". Both
    // lists open on the indices held in form_.
    TimePickerPopup popup(QStringLiteral("예약시간"), Numbers(0, 23, 1), Numbers(0, 50, 10), form_.hourIndex,
                          form_.minuteIndex, QCursor::pos(), this);
    // The lists keep one item chosen each; should either still come back empty, the time stays as it was
    // rather than going out without an hour.
    if (popup.exec() != QDialog::Accepted || popup.leftIndex() < 0 || popup.rightIndex() < 0) return;
    form_.hourIndex = popup.leftIndex();
    form_.minuteIndex = popup.rightIndex();
    form_.hourText = popup.leftText().toStdString();
    form_.minuteText = popup.rightText().toStdString();
    time_->setText(QString::fromStdString(form_.TimeText()));
    ShowReservationState();
    ScheduleDraftSave();
}

// If a place is missing, only the message from MissingPlaceMessage is shown and nothing is sent.
void OrderTab::AskFee() {
    const std::string missing = MissingPlaceMessage(form_);
    if (!missing.empty()) {
        context_.boxes.Tell(QString::fromStdString(missing), core::BoxIcon::Information);
        return;
    }
    const core::ServiceReply reply =
        context_.service.Call(kFeeInquireMethod, protocol::packet::kFee, FeeRequest(form_, context_.session),
                              core::FailureReport::CouldNotFetch, core::BoxIcon::Error);
    // An undelivered reply ends the inquiry with no message of its own here.
    if (!reply.delivered) return;
    const auto quote = ParseFeeReply(reply);
    if (!quote) {
        context_.boxes.Tell(QStringLiteral("요금정보를 조회하지 못했습니다. !!!"), core::BoxIcon::Error);
        return;
    }
    context_.boxes.Tell(core::FromCp949(FeeMessage(*quote)), core::BoxIcon::Information);
}

// An empty result means no fee line. That happens when no vehicle is selected, a place is missing,
// the brief call yields no parseable quote within kFeeLineWaitMs, or the quote has no fee for that
// vehicle.
std::string OrderTab::FeeLine() {
    const core::CodeEntry* vehicle = SelectedEntry(form_, context_.tables, Row::Vehicle);
    if (!vehicle || !MissingPlaceMessage(form_).empty()) return {};
    // The question waits for this line: a server that does not answer at once gets no second chance.
    const core::ServiceReply reply = context_.service.CallBriefly(
        protocol::packet::kFee, FeeRequest(form_, context_.session), kFeeLineWaitMs);
    const auto quote = ParseFeeReply(reply);
    if (!quote) return {};
    // The fee is looked up by the selected vehicle entry's CP949 name.
    const auto fee = FeeForVehicle(*quote, vehicle->name);
    if (!fee) return {};
    // The result is in CP949 bytes, like the rest of the confirmation text it is appended to.
    return platform::Cp949("   예상요금 : ") + lists::FormatAmount(*fee) + platform::Cp949(" 원");
}

// The whole question is built as CP949 bytes and converted once at the end, with the fee line
// last.
QString OrderTab::ConfirmationQuestion() {
    std::string text = ConfirmationText(form_, context_.tables);
    // A reservation restored from a draft, or left open for hours, may already lie in the past.
    if (ReservationHasPassed(form_, std::time(nullptr)))
        text += platform::Cp949("   ※ 예약시간이 이미 지났습니다. 확인하세요.\r");
    // Which places exactly: the written lines name only their 동.
    text += PlaceConfirmationLines(form_.originPlace, form_.destinationPlace);
    return core::FromCp949(text + FeeLine());
}

void OrderTab::PlaceOrder() {
    if (!TakeTypedTexts(true)) return;
    // Redrawn first, so the label on the tab agrees with the icon chosen for the question.
    ShowReservationState();
    const core::BoxIcon icon =
        ReservationHasPassed(form_, std::time(nullptr)) ? core::BoxIcon::Warning : core::BoxIcon::Information;
    if (!context_.boxes.AskYesNo(ConfirmationQuestion(), icon)) return;
    const core::ServiceReply reply = context_.service.Call(
        kOrderMethod, protocol::packet::kOrder, OrderRequest(form_, context_.session, context_.tables),
        core::FailureReport::ErrorWithRequest, core::BoxIcon::Error);
    if (!reply.delivered) {
        // For an unconfirmed order the form and draft are kept, and the user is offered today's
        // orders. Other failures return with no message of their own here.
        if (reply.errorNo == NET_ERR_ORDER_UNCONFIRMED) TellOrderUnconfirmed();
        return;
    }
    // Only status 'S' counts as accepted; any other status is reported as a refusal below.
    if (reply.status == 'S') {
        // The order is with the server: the draft has done its work. The form keeps its values.
        draftTimer_->stop();
        RemoveDraft(DraftPath());
        PlacedOrder placed =
            PlacedOrderOf(form_, context_.session, OrderNumberOf(reply.rows), std::time(nullptr));
        QString accepted = QStringLiteral("접수되었습니다 !!!");
        if (!placed.orderNo.empty())
            accepted += QStringLiteral("\n주문번호: ") + QString::fromStdString(placed.orderNo);
        // A placed order ends the repeat: its notice lines and place flags are cleared.
        repeatNotTaken_.clear();
        originUnresolved_ = destinationUnresolved_ = false;
        ShowRepeatNotice();
        context_.boxes.Tell(accepted, core::BoxIcon::Information);
        emit orderPlaced(placed);
        return;
    }
    // The refusal message, followed on a second line by the reason when RefusalReason gives one.
    QString refused = QStringLiteral("접수하지 못했습니다 !!!");
    const QString reason = core::RefusalReason(reply);
    if (!reason.isEmpty()) refused += QLatin1Char('\n') + reason;
    context_.boxes.Tell(refused, core::BoxIcon::Error);
}

// The pending save is dropped and the current typing taken into form_ first, because RepeatedForm
// builds on form_.
void OrderTab::RepeatOrder(const PastOrder& past) {
    draftTimer_->stop();
    TakeTypedTexts(false);
    repeatNotTaken_.clear();
    // Built from the current form, the past order and today's date. The captions of values it
    // could not use are put in repeatNotTaken_.
    form_ = RepeatedForm(form_, past, context_.session, context_.tables,
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString(),
                         &repeatNotTaken_);
    originIsBase_ = false;
    restoring_ = true;
    ShowFormTexts();
    const QDate date =
        QDate::fromString(QString::fromStdString(form_.reservationDate), QStringLiteral("yyyy-MM-dd"));
    // An invalid date falls back to today, and form_ then takes the date back from the edit, so
    // both agree.
    date_->setDate(date.isValid() ? date : QDate::currentDate());
    form_.reservationDate = date_->text().toStdString();
    restoring_ = false;
    ShowForm();
    // The place flags are cleared before the first notice, so that notice shows only
    // repeatNotTaken_ while the places are resolved below.
    originUnresolved_ = destinationUnresolved_ = false;
    ShowRepeatNotice();

    // Each call may send a search or open a dialog; a side counts as unresolved when no place was
    // taken.
    originUnresolved_ = !ResolvePlace(true, past.originName, past.originAddress);
    destinationUnresolved_ = !ResolvePlace(false, past.destinationName, past.destinationAddress);
    ShowRepeatNotice();
    // Focus goes to the origin edit if it is unresolved, then to the destination edit; when both
    // are resolved it goes to "주문하기".
    QLineEdit* unresolved = originUnresolved_        ? originEdit_
                            : destinationUnresolved_ ? destinationEdit_
                                                     : nullptr;
    if (unresolved) {
        unresolved->setFocus();
        unresolved->selectAll();
    } else if (QPushButton* submit = button(QStringLiteral("주문하기"))) {
        submit->setFocus();
    }
    ScheduleDraftSave();
}

// Returns true only when a place was put into form_. An empty name returns false at once. A name
// too short to search goes straight to the dialog. An undelivered search returns false without a
// dialog. A single match is taken without asking.
bool OrderTab::ResolvePlace(bool origin, const std::string& name, const std::string& address) {
    if (name.empty()) return false;
    QLineEdit* edit = origin ? originEdit_ : destinationEdit_;
    auto take = [&](const PoiRecord& place) {
        TakeResolvedPlace(form_, origin, place);
        edit->setText(core::FromCp949(origin ? form_.originText : form_.destinationText));
        ShowPlaceLines();
        return true;
    };
    if (LongEnoughToSearch(name)) {
        const core::ServiceReply reply =
            context_.service.Call(kPoiMethod, protocol::packet::kPlaceSearch, PoiRequest(name),
                                  core::FailureReport::ErrorWithRequest, core::BoxIcon::None);
        if (!reply.delivered) return false;
        if (reply.Succeeded())
            if (const auto match = SinglePlaceMatch(reply.rows, name, address)) return take(*match);
    }
    const QString which = origin ? QStringLiteral("출발지") : QStringLiteral("도착지");
    const QString shownName = core::FromCp949(name);
    PlaceSearchDialog dialog(context_, shownName, window());
    const QString place =
        address.empty() ? shownName : QStringLiteral("%1 (%2)").arg(shownName, core::FromCp949(address));
    dialog.SetPurpose(which + QStringLiteral(" 선택 — ") + shownName,
                      QStringLiteral("다시 주문할 %1: %2\n맞는 곳을 골라 주세요.").arg(which, place));
    // Cancelling, or a result whose state is not 0, leaves the side unresolved.
    if (dialog.exec() != QDialog::Accepted || dialog.result().state != 0) return false;
    return take(dialog.result());
}

// The flags are recomputed on every call: a side stops counting as unresolved once its entry has a
// place code.
void OrderTab::ShowRepeatNotice() {
    // However the user then sets a place (search, client book, dialog), its line goes.
    originUnresolved_ = originUnresolved_ && form_.origin[clients::client_field::kPlaceCode].empty();
    destinationUnresolved_ =
        destinationUnresolved_ && form_.destination[clients::client_field::kPlaceCode].empty();
    QStringList lines;
    const std::string unresolved = UnresolvedText(originUnresolved_, destinationUnresolved_);
    if (!unresolved.empty()) lines << QString::fromStdString(unresolved);
    for (const std::string& caption : repeatNotTaken_)
        lines << QStringLiteral("%1은 접수이력의 값을 쓸 수 없어 처음 값으로 두었습니다.")
                     .arg(QString::fromStdString(caption));
    // Lines are joined by newlines, the text is also read out as the accessible name, and the
    // notice is hidden when there are no lines.
    repeatNotice_->setText(lines.join(QLatin1Char('\n')));
    repeatNotice_->setAccessibleName(repeatNotice_->text());
    repeatNotice_->setVisible(!lines.isEmpty());
}

// SaveDraftNow stops the timer itself as well. Answering yes emits todaysOrdersRequested.
void OrderTab::TellOrderUnconfirmed() {
    // The form and its draft stay as they are, so nothing is lost whichever way it went.
    draftTimer_->stop();
    SaveDraftNow();
    if (context_.boxes.AskYesNo(QString::fromUtf8(kOrderUnconfirmedText), core::BoxIcon::Warning))
        emit todaysOrdersRequested();
}

// Runs on every show. Orderer fields the user never typed follow the session, and the origin is
// taken again only while it still follows a base place that is set.
void OrderTab::RefreshFromSession() {
    const SessionRecord& s = context_.session;
    for (std::size_t i = 0; i < kOrdererFields; ++i)
        if (!ordererEdited_[i])
            ordererEdits_[i]->setText(core::FromCp949(core::SessionField(s, kOrdererSessionFields[i])));
    securityMemo_->setText(core::FromCp949(core::SessionField(s, 23)));
    if (!originIsBase_ || core::SessionField(s, 15).empty()) return;
    TakeBasePlace(form_.origin, s);
    form_.originPlace = PlaceLabelOfBase(s);
    ShowPlaceLines();
    // What the user typed over the base place's name stays; only the name the base place put there follows.
    if (originEdit_->text() != baseOriginShown_) return;
    // Session field 21 becomes the origin text, and it is remembered again so the next refresh can
    // make the same test.
    form_.originText = std::string(core::SessionField(s, 21));
    originEdit_->setText(core::FromCp949(form_.originText));
    baseOriginShown_ = originEdit_->text();
}

// The base class runs first, then the session values are taken again each time the tab is shown.
void OrderTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RefreshFromSession();
}

void OrderTab::keyPressEvent(QKeyEvent* event) {
    // The tab never closes anything: Escape and Enter stop here (Enter in a place edit searches first).
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted, so the key does not travel on to a parent window.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace order
