/*
 * Builds the account tab's form and moves data between it and the session. The constructor creates
 * the line edits (kept in edits_ by label), the address and memo boxes, the bank list and the SMS
 * boxes, then calls Load. Show puts session bytes into a widget and records in shown_ both the
 * text shown and the original bytes. Read turns the widgets back into AccountValues and reuses
 * those bytes for any field left as shown. SaveAccount checks, confirms and sends the values, and
 * writes them into the session only on an 'S' reply; cancel reloads everything from the session.
 */
#include "account/accounttab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/appfonts.h"
#include "core/cp949lengthvalidator.h"
#include "core/displaytext.h"
#include "core/sessionfields.h"
#include "order/placesearchdialog.h"
#include "protocol/fields.h"
#include "protocol/services.h"

namespace account {
namespace {

// Turns the plain-text boxes' LF line ends into the CR LF the session keeps: "a\nb" becomes
// "a\r\nb".
QString CrLf(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Strips CR before showing, so CrLf in Read restores each CR LF pair and an untouched box compares
// equal to the text Show recorded.
QString NoCr(QString text) {
    return text.remove(QLatin1Char('\r'));
}

}  // namespace

// Modal dialog. It returns an empty optional on cancel or close, otherwise the typed text, which
// may be empty. The child widgets belong to the dialog on the stack, so the text is read before
// the dialog goes away.
std::optional<QString> AskPasswordAgain(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("비밀번호 확인"));
    auto* text = new QLabel(QStringLiteral("바꾸실 비밀번호를 한 번 더 입력하세요."), &dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setEchoMode(QLineEdit::Password);
    edit->setAccessibleName(QStringLiteral("비밀번호 확인"));
    text->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return edit->text();
}

AccountTab::AccountTab(core::AppContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setFont(core::DialogFont());
    // Default for the replaceable password prompt, parented to the top window; SaveAccount treats
    // an unset prompt as a cancel.
    askPasswordAgain = [this] { return AskPasswordAgain(window()); };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Each logical column takes two grid columns, the caption at column*2 and the edit at
    // column*2+1. The label is also the edit's accessible name and its key in edits_, which Show,
    // Load and Read look up by the same text. The validator keeps typed text within kMaxFieldBytes
    // CP949 bytes.
    auto addEdit = [&](const QString& label, int row, int column, bool editable, bool span = false) {
        auto* e = new QLineEdit(this);
        e->setAccessibleName(label);
        e->setFixedHeight(22);
        e->setReadOnly(!editable);
        e->setValidator(new core::Cp949LengthValidator(kMaxFieldBytes, e));
        auto* caption = new QLabel(label, this);
        caption->setBuddy(e);
        grid->addWidget(caption, row, column * 2);
        grid->addWidget(e, row, column * 2 + 1, 1, span ? 3 : 1);
        edits_[label] = e;
        return e;
    };
    // Customer number and branch code are read-only and also disabled; none of the read-only edits
    // are read back by Read.
    addEdit(QStringLiteral("고객번호"), 0, 0, false)->setEnabled(false);
    addEdit(QStringLiteral("지점코드"), 0, 1, false)->setEnabled(false);
    addEdit(QStringLiteral("ID"), 1, 0, false);
    addEdit(QStringLiteral("비밀번호"), 1, 1, true)->setEchoMode(QLineEdit::Password);
    addEdit(QStringLiteral("회사명"), 2, 0, true);
    addEdit(QStringLiteral("부서명"), 2, 1, true);
    addEdit(QStringLiteral("사용자"), 3, 0, true);
    addEdit(QStringLiteral("전화번호"), 3, 1, true);
    addEdit(QStringLiteral("내선"), 4, 0, true);
    addEdit(QStringLiteral("팩스번호"), 4, 1, true);
    addEdit(QStringLiteral("그룹코드"), 5, 0, false);
    addEdit(QStringLiteral("휴대폰번호"), 5, 1, true);
    addEdit(QStringLiteral("결제구분"), 6, 0, false);
    addEdit(QStringLiteral("이메일"), 6, 1, true);
    QLineEdit* base = addEdit(QStringLiteral("기준동"), 7, 0, true);
    auto* plus = new QPushButton(QStringLiteral("+"), this);
    plus->setAccessibleName(QStringLiteral("기준동 찾기"));
    plus->setAutoDefault(false);
    plus->setFixedSize(24, 22);
    // The search button sits in the caption column of the second column on the base-place row.
    grid->addWidget(plus, 7, 2, Qt::AlignLeft);

    auto addText = [&](const QString& label, int row) {
        auto* e = new QPlainTextEdit(this);
        e->setAccessibleName(label);
        e->setTabChangesFocus(true);
        e->setFixedHeight(40);
        auto* caption = new QLabel(label, this);
        caption->setBuddy(e);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(caption, row, 0);
        grid->addWidget(e, row, 1, 1, 3);
        return e;
    };
    address_ = addText(QStringLiteral("주소"), 8);
    memo_ = addText(QStringLiteral("메모"), 9);

    bank_ = new QComboBox(this);
    bank_->setAccessibleName(QStringLiteral("은행명"));
    auto* bankLabel = new QLabel(QStringLiteral("은행명"), this);
    bankLabel->setBuddy(bank_);
    grid->addWidget(bankLabel, 10, 0);
    grid->addWidget(bank_, 10, 1);
    // The bank list fills the first column of row 10, so the account number takes the second
    // column beside it.
    addEdit(QStringLiteral("계좌번호"), 10, 1, true);
    addEdit(QStringLiteral("예금주"), 11, 0, true);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    dispatchSms_ = new QCheckBox(QStringLiteral("배차관련 SMS 알림"), this);
    adSms_ = new QCheckBox(QStringLiteral("광고 SMS 알림"), this);
    auto* sms = new QHBoxLayout;
    sms->addWidget(dispatchSms_);
    sms->addWidget(adSms_);
    sms->addStretch(1);

    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    for (auto* b : {ok, cancel}) {
        b->setAutoDefault(false);
        b->setMinimumSize(84, 30);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->addLayout(grid);
    outer->addLayout(sms);
    outer->addStretch(1);
    outer->addLayout(buttons);

    // "(선택안함)" first, then the banks in table order.
    bank_->addItem(QStringLiteral("(선택안함)"));
    // Item i+1 is banks[i]: this is the position BankIndex returns and BankCodeToSend turns back
    // into a code. The row count comes from the same table.
    for (const auto& b : context_.tables.BankTable()) bank_->addItem(core::FromCp949(b.name));
    bank_->setMaxVisibleItems(BankRows(context_.tables.BankTable().size()));

    // Only a choice of the user's own counts; the list showing "(선택안함)" for a bank it lacks does not.
    connect(bank_, &QComboBox::activated, this, [this](int index) { bankChosen_ = index; });
    connect(ok, &QPushButton::clicked, this, &AccountTab::SaveAccount);
    connect(cancel, &QPushButton::clicked, this, &AccountTab::OnCancel);
    connect(plus, &QPushButton::clicked, this, [this] { PickBasePlace(); });
    // Enter searches with the typed text; the button calls PickBasePlace with its default
    // argument.
    connect(base, &QLineEdit::returnPressed, this, [this, base] { PickBasePlace(base->text()); });
    // Load runs last because Show writes into edits_, address_ and memo_, which must all exist by
    // then.
    Load();
}

// Uses find so that an unknown label gives null rather than adding an empty entry, as operator[]
// on edits_ would.
QLineEdit* AccountTab::edit(const QString& label) const {
    auto it = edits_.find(label);
    return it == edits_.end() ? nullptr : it->second;
}

void AccountTab::Show(const QString& label, std::string_view bytes) {
    QString text = core::FromCp949(bytes);
    // Address and memo live in the plain-text boxes. Every other label must be one that addEdit
    // created, since edits_[label] is used directly.
    if (label == QStringLiteral("주소") || label == QStringLiteral("메모")) {
        text = NoCr(text);
        (label == QStringLiteral("주소") ? address_ : memo_)->setPlainText(text);
    } else {
        edits_[label]->setText(text);
    }
    // Stores the text as shown and the bytes it came from; Read compares against the first and
    // reuses the second.
    shown_[label] = {text, std::string(bytes)};
}

void AccountTab::Load() {
    const SessionRecord& s = context_.session;
    auto set = [&](const char* label, int field) {
        Show(QString::fromUtf8(label), core::SessionField(s, field));
    };
    set("고객번호", 3);
    set("지점코드", 2);
    set("ID", 4);
    set("비밀번호", 5);
    set("회사명", 6);
    set("부서명", 7);
    set("사용자", 8);
    set("전화번호", 9);
    set("내선", 10);
    set("팩스번호", 11);
    set("휴대폰번호", 12);
    set("결제구분", 13);
    set("이메일", 14);
    set("기준동", 21);
    set("계좌번호", 25);
    set("예금주", 26);
    set("주소", 22);
    set("메모", 23);
    // Field 24 is the bank code; a code missing from the table selects "(선택안함)" at position 0.
    bank_->setCurrentIndex(BankIndex(context_.tables.BankTable(), std::string(core::SessionField(s, 24))));
    // Forgets any earlier choice, so Read sends the session's bank until the user picks again.
    bankChosen_.reset();
    // Both ways: a box the user ticked and then cancelled must not go out as "Y".
    dispatchSms_->setChecked(core::SessionField(s, 27) == "Y");
    adSms_->setChecked(core::SessionField(s, 28) == "Y");
}

// Cancel sends nothing. It reloads every widget from the session, which drops unsaved edits and
// the bank choice.
void AccountTab::OnCancel() {
    Load();
}

void AccountTab::PickBasePlace(const QString& text) {
    // position is -1 before the search and becomes 0 only when the search succeeds, so a cancelled
    // or failed search leaves it at -1.
    place_.position = -1;
    if (order::SearchPlace(context_, text, place_, order::PoiCaller::OrderOrAccount, window()))
        place_.position = 0;
    // Going through Show records the new text in shown_, so Read treats the base place as
    // untouched.
    Show(QStringLiteral("기준동"), place_.IsSet()
                                       ? std::string_view(place_[clients::client_field::kDisplayName])
                                       : core::SessionField(context_.session, 21));
}

std::optional<AccountValues> AccountTab::Read() {
    AccountValues v;
    // The multi-line edits hold their lines without CR; the session and the server keep CR LF.
    auto take = [&](const QString& label, const QString& text, std::string& into, bool lines = false) {
        // Untouched, the field goes back as the bytes it came as; only what the user typed is converted.
        if (auto it = shown_.find(label); it != shown_.end() && it->second.first == text) {
            // A field whose text still matches what Show recorded goes back as its stored bytes
            // and is not converted again.
            into = it->second.second;
            return true;
        }
        // A failed conversion returns false and Read gives up; context_.boxes is handed over for
        // any message.
        auto bytes = core::TypedToCp949(lines ? CrLf(text) : text, label, context_.boxes);
        if (!bytes) return false;
        // The line edits' validator limits typing, but address and memo have no validator and CrLf
        // adds a byte per line break, so the limit is checked here. With 511 bytes, the message
        // offers 255 Korean characters at two bytes each.
        if (bytes->size() > kMaxFieldBytes) {
            context_.boxes.Tell(QStringLiteral("%1에는 %2바이트(한글 %3자)까지 입력할 수 있습니다.")
                                    .arg(label)
                                    .arg(kMaxFieldBytes)
                                    .arg(kMaxFieldBytes / 2),
                                core::BoxIcon::Warning);
            return false;
        }
        into = *bytes;
        return true;
    };
    const std::pair<const char*, std::string*> fields[] = {
        {"비밀번호", &v.password}, {"회사명", &v.company},     {"부서명", &v.department},
        {"사용자", &v.user},       {"전화번호", &v.phone},     {"내선", &v.extension},
        {"팩스번호", &v.fax},      {"휴대폰번호", &v.mobile},  {"이메일", &v.email},
        {"기준동", &v.basePlace},  {"계좌번호", &v.accountNo}, {"예금주", &v.holder}};
    // Fields are read in this order, and the first one that fails ends Read with no values, so
    // nothing is sent.
    for (const auto& [label, into] : fields) {
        const QString name = QString::fromUtf8(label);
        if (!take(name, edits_[name]->text(), *into)) return std::nullopt;
    }
    if (!take(QStringLiteral("주소"), address_->toPlainText(), v.address, true)) return std::nullopt;
    if (!take(QStringLiteral("메모"), memo_->toPlainText(), v.memo, true)) return std::nullopt;
    // bankChosen_ is set only by the user's own pick, so an untouched list sends the session's
    // code.
    v.bankCode =
        BankCodeToSend(context_.tables.BankTable(), bankChosen_, core::SessionField(context_.session, 24));
    v.dispatchSms = dispatchSms_->isChecked();
    v.adSms = adSms_->isChecked();
    return v;
}

void AccountTab::SaveAccount() {
    const auto values = Read();
    if (!values) return;
    // A changed password is asked for twice before anything is sent: a typing slip would lock the user out.
    if (values->password != core::SessionField(context_.session, 5)) {
        // An unset prompt counts as a cancel.
        const auto again = askPasswordAgain ? askPasswordAgain() : std::nullopt;
        if (!again) return;
        // The check compares CP949 bytes, the form Read produced the password in.
        if (core::ToCp949(*again) != values->password) {
            context_.boxes.Tell(QStringLiteral("비밀번호가 일치하지 않습니다.\n다시 입력하세요."),
                                core::BoxIcon::Warning);
            return;
        }
    }
    // Last chance to back out; nothing has been sent yet.
    if (!context_.boxes.AskYesNo(core::FromCp949(ConfirmationText(*values)), core::BoxIcon::Information))
        return;
    // Built once and used both for sending and for WriteBack, so the session gets exactly what the
    // server accepted.
    const auto fields = UpdateRequestFields(context_.session, *values, place_);
    const core::ServiceReply reply =
        context_.service.Call(kUpdateMethod, protocol::packet::kAccount, protocol::BuildRequest(fields),
                              core::FailureReport::ErrorWithRequest, core::BoxIcon::Error);
    // Undelivered: the service call was given the method name and ErrorWithRequest. The tab adds
    // nothing and leaves the session as it was.
    if (!reply.delivered) return;
    // Delivered but refused: the session is left unchanged, and the reason goes on a second line
    // if the reply gives one.
    if (reply.status != 'S') {
        QString text = QStringLiteral("사용자 정보를 업데이트하지 못했습니다!!!");
        const QString reason = core::RefusalReason(reply);
        if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
        context_.boxes.Tell(text, core::BoxIcon::Error);
        return;
    }
    context_.boxes.Tell(QStringLiteral("사용자 정보를 업데이트하였습니다!!!"), core::BoxIcon::Information);
    // Fields 15-21 are written only when a place was picked in this tab.
    WriteBack(context_.session, fields, place_.IsSet());
}

void AccountTab::keyPressEvent(QKeyEvent* event) {
    // The tab never closes or leaves on a key: Escape and Enter stop here.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Other keys get QWidget's default handling, which ignores them so they go on to the parent.
    QWidget::keyPressEvent(event);
}

}  // namespace account
