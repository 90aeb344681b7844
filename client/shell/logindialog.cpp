/*
 * Shows the login form, prefilled from the login state. On OK it checks each field's CP949 length,
 * writes the typed values back into the state and connects through the server connection. Each
 * edit is built by MakeEdit with a byte-limited validator. Field converts the text to CP949 and
 * reports the first bad field. The dialog is accepted only after the server accepts the login.
 */
#include "shell/logindialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "core/appfonts.h"
#include "core/cp949lengthvalidator.h"
#include "core/displaytext.h"
#include "core/loginsettings.h"
#include "core/sessionfields.h"

namespace shell {
namespace {

// One byte less than the fixed password field NET_PASSWORD_SIZE.
constexpr std::size_t kMaxPasswordBytes = NET_PASSWORD_SIZE - 1;

QLineEdit* MakeEdit(QWidget* parent, std::size_t maxBytes, const QString& text) {
    auto* edit = new QLineEdit(parent);
    // The validator is given the byte limit and is parented to the edit, so it is destroyed with
    // it.
    edit->setValidator(new core::Cp949LengthValidator(maxBytes, edit));
    edit->setText(text);
    edit->setMinimumWidth(170);
    edit->setFixedHeight(26);
    return edit;
}

QLabel* MakeLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #1f3552;"));
    return label;
}

// The typed text as CP949 within maxBytes, or nullopt after telling the user why not.
std::optional<std::string> Field(QLineEdit* edit, const QString& name, std::size_t maxBytes,
                                 core::MessageBoxes& boxes) {
    // TypedToCp949 can already fail and return nullopt; the length check runs only on converted
    // bytes.
    auto bytes = core::TypedToCp949(edit->text(), name, boxes);
    if (bytes && bytes->size() > maxBytes) {
        // A Korean character takes two CP949 bytes, so a 20-byte limit is shown as 10 characters.
        boxes.Tell(QStringLiteral("%1은(는) %2바이트(한글 %3자)까지 입력할 수 있습니다.")
                       .arg(name)
                       .arg(maxBytes)
                       .arg(maxBytes / 2),
                   core::BoxIcon::Warning);
        bytes.reset();
    }
    // Focus goes to the rejected field so the user can correct it at once.
    if (!bytes) edit->setFocus();
    return bytes;
}

}  // namespace

LoginDialog::LoginDialog(core::ServerConnection& server, core::LoginState& state, core::MessageBoxes& boxes,
                         QWidget* parent)
    : QDialog(parent), server_(server), state_(state), boxes_(boxes) {
    setWindowTitle(QStringLiteral("고객접수프로그램"));
    setFont(core::DialogFont());
    setStyleSheet(QStringLiteral("QDialog { background: #f4f7fb; }"));

    auto* banner = new QLabel(this);
    banner->setText(
        QStringLiteral("<div style='font-size:17px; font-weight:700;'>고객접수프로그램</div>"
                       "<div style='font-size:12px; color:#d5e3f5;'>퀵서비스 주문 접수</div>"));
    banner->setStyleSheet(
        QStringLiteral("QLabel { background: #2f5d94; color: white; padding: 14px 20px; }"));

    // The edits start with what the state holds: the branch from its session field, and the ID and
    // password from their fixed text fields.
    branch_ = MakeEdit(this, core::kMaxIdentifierBytes,
                       core::FromCp949(core::SessionField(state_.session, core::session_field::kBranch)));
    loginId_ = MakeEdit(this, core::kMaxIdentifierBytes,
                        core::FromCp949(core::FixedText(state_.login.loginId, NET_LOGIN_TEXT_SIZE)));
    password_ = MakeEdit(this, kMaxPasswordBytes,
                         core::FromCp949(core::FixedText(state_.login.password, NET_PASSWORD_SIZE)));
    password_->setEchoMode(QLineEdit::Password);
    saveIds_ = new QCheckBox(QStringLiteral("ID 저장"), this);
    saveIds_->setChecked(state_.saveIds);

    ok_ = new QPushButton(QStringLiteral("확 인"), this);
    cancel_ = new QPushButton(QStringLiteral("취 소"), this);
    ok_->setDefault(true);
    for (auto* b : {ok_, cancel_}) b->setMinimumSize(84, 28);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(8);
    const std::pair<QString, QLineEdit*> rows[] = {{QStringLiteral("지점코드"), branch_},
                                                   {QStringLiteral("아이디"), loginId_},
                                                   {QStringLiteral("비밀번호"), password_}};
    // Each label becomes its edit's buddy, and the caption becomes the edit's accessible name, so
    // both the label and screen readers lead to the field.
    for (int r = 0; r < 3; ++r) {
        const auto& [caption, edit] = rows[r];
        QLabel* label = MakeLabel(caption, this);
        label->setBuddy(edit);
        edit->setAccessibleName(caption);
        form->addWidget(label, r, 0);
        form->addWidget(edit, r, 1);
    }
    form->addWidget(saveIds_, 3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(28, 18, 28, 18);
    body->setSpacing(14);
    body->addLayout(form);
    body->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(banner);
    outer->addLayout(body);
    // SetFixedSize keeps the dialog at the size its contents need, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok_, &QPushButton::clicked, this, &LoginDialog::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Remembered identifiers leave only the password to type; on a first run the typing starts at the top.
    if (branch_->text().isEmpty())
        branch_->setFocus();
    else if (loginId_->text().isEmpty())
        loginId_->setFocus();
    else
        password_->setFocus();
}

void LoginDialog::keyPressEvent(QKeyEvent* event) {
    // Escape would end the program with everything typed lost; leaving takes "취 소" or the close box.
    // Enter stays with the default button "확 인".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool LoginDialog::OnOK() {
    // Fields are checked top to bottom, and the first failure stops OK, so only one message is
    // shown.
    auto branch = Field(branch_, QStringLiteral("지점코드"), core::kMaxIdentifierBytes, boxes_);
    if (!branch) return false;
    auto loginId = Field(loginId_, QStringLiteral("아이디"), core::kMaxIdentifierBytes, boxes_);
    if (!loginId) return false;
    auto password = Field(password_, QStringLiteral("비밀번호"), kMaxPasswordBytes, boxes_);
    if (!password) return false;

    // The typed values go into the state before connecting, so they stay there and in the dialog
    // even when the server refuses. typedBranch keeps the branch exactly as typed, apart from the
    // session field.
    state_.typedBranch = *branch;
    core::SetSessionField(state_.session, core::session_field::kBranch, *branch);
    core::SetFixedText(state_.login.loginId, NET_LOGIN_TEXT_SIZE, *loginId);
    core::SetFixedText(state_.login.password, NET_PASSWORD_SIZE, *password);

    // Without a handle the library never started; its error text is not there to be read.
    if (!server_.Started()) {
        boxes_.Tell(QStringLiteral("네트워크 모듈 초기화에 실패 했습니다.\n"), core::BoxIcon::Error);
        return false;
    }
    // A refused login shows the connection's last error, converted from CP949, and leaves the
    // dialog open for another try.
    if (!server_.Connect(state_.login, state_.session)) {
        boxes_.Tell(core::FromCp949(server_.LastError()), core::BoxIcon::Warning);
        return false;
    }
    // The save choice is taken only on a successful login.
    state_.saveIds = saveIds_->isChecked();
    accept();
    return true;
}

}  // namespace shell
