/*
 * Drives the login dialog against a ScriptedPeer whose port is written into a temporary work
 * folder, with message boxes recorded rather than shown. Tests type into the branch, ID and
 * password edits, call OnOK or press a key, then check the dialog result, the session fields
 * copied from the peer's reply, the login requests the peer received and the recorded box texts.
 * Failures must leave the typed text in place and record nothing, and text that cannot be sent is
 * refused before any connection. The remaining tests check initial focus, layout, accessible names
 * and the 63-byte CP949 limit on the edits.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QValidator>

#include "core/sessionfields.h"
#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/login.h"
#include "scriptedpeer.h"
#include "shell/logindialog.h"
#include "testsupport.h"

namespace {

using testsupport::PeerReply;
using testsupport::RecordingBoxes;
using testsupport::ScriptedPeer;
using testsupport::TempWorkFolder;

class LoginDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Started());
        // The fixture state carries client version 14031; a peer reporting another version stops
        // the login before any request.
        std::snprintf(state_.login.version, sizeof state_.login.version, "14031");
    }
    // Sets the three edits in dialog order without key events.
    void Type(shell::LoginDialog& dlg, const QString& branch, const QString& id, const QString& password) {
        dlg.branchEdit()->setText(branch);
        dlg.loginIdEdit()->setText(id);
        dlg.passwordEdit()->setText(password);
    }

    TempWorkFolder folder_;
    RecordingBoxes boxes_;
    // Declared after boxes_, so the reference it takes is to an object already built.
    core::ServerConnection server_{boxes_};
    core::LoginState state_;
};

TEST_F(LoginDialogTest, SuccessFillsTheSessionAndRecordsTheCheckBox) {
    // The session reply sets fields 1 and 6, which the dialog must copy into state_.session.
    ScriptedPeer peer(ScriptedPeer::SessionReply({{1, "ACC9"}, {6, platform::Cp949("퀵상사")}}), {});
    folder_.WriteServer(peer.port());
    shell::LoginDialog dlg(server_, state_, boxes_);
    Type(dlg, QStringLiteral("1000"), QStringLiteral("demo"), QStringLiteral("pw1234"));
    // state_.saveIds records this box only because the login succeeds.
    dlg.saveIdsBox()->setChecked(true);

    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(state_.saveIds);
    EXPECT_EQ(core::SessionField(state_.session, 1), "ACC9");
    EXPECT_EQ(core::SessionField(state_.session, 6), platform::Cp949("퀵상사"));
    ASSERT_EQ(peer.Logins().size(), 1u);
    // The login body: branch, ID, then the digest of the typed password; never the password itself.
    EXPECT_EQ(
        peer.Logins()[0].body,
        protocol::BuildRequest({"1000", "demo", protocol::LoginDigest("A1B2C3D4E5", "demo", "pw1234")}));
}

TEST_F(LoginDialogTest, FailuresShowTheLibraryTextAndKeepTheDialogAsTyped) {
    struct Case {
        const char* name;
        PeerReply loginReply;
        std::string serverVersion;
        QString expected;
        // How many login requests the peer should see: none when the versions differ, since the
        // mismatch stops the dialog first.
        std::size_t loginsSent;
    };
    const Case cases[] = {
        {"refused", PeerReply{false, 'X', platform::Cp949("비밀번호가 일치하지 않습니다.")}, "14031",
         QStringLiteral("비밀번호가 일치하지 않습니다."), 1},
        {"server message", PeerReply{false, 'M', platform::Cp949("사용이 정지된 ID 입니다.")}, "14031",
         QStringLiteral("사용이 정지된 ID 입니다."), 1},
        {"other version", ScriptedPeer::SessionReply(), "14032",
         QStringLiteral("프로그램이 업데이트 되었습니다.\r\n업데이트후 사용하시기 바랍니다."), 0},
    };
    for (const auto& c : cases) {
        // Each case has its own peer, boxes and state, so saveIds and the box list start empty.
        ScriptedPeer peer(c.loginReply, {}, c.serverVersion);
        folder_.WriteServer(peer.port());
        RecordingBoxes boxes;
        core::LoginState state;
        std::snprintf(state.login.version, sizeof state.login.version, "14031");
        shell::LoginDialog dlg(server_, state, boxes);
        Type(dlg, QStringLiteral("1000"), QStringLiteral("홍길동"), QStringLiteral("wrong"));
        dlg.saveIdsBox()->setChecked(true);

        // OnOK returns false on each failure and leaves the dialog open.
        EXPECT_FALSE(dlg.OnOK()) << c.name;
        // Exactly one box, holding the server's CP949 text as Unicode, or the update notice.
        EXPECT_EQ(boxes.Texts(), QStringList{c.expected}) << c.name;
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(dlg.branchEdit()->text(), QStringLiteral("1000")) << c.name;
        EXPECT_EQ(dlg.loginIdEdit()->text(), QStringLiteral("홍길동")) << c.name;
        EXPECT_EQ(dlg.passwordEdit()->text(), QStringLiteral("wrong")) << c.name;
        EXPECT_FALSE(state.saveIds) << c.name << ": nothing is recorded without a login";
        EXPECT_EQ(peer.Logins().size(), c.loginsSent) << c.name;
    }
}

TEST_F(LoginDialogTest, ACharacterThatCannotBeSentIsRefusedBeforeAnythingIsSent) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), {});
    folder_.WriteServer(peer.port());
    const struct {
        QString loginId;
        QString named;
    } cases[] = {
        {QStringLiteral("demo\u0E01"), QStringLiteral("\u0E01")},  // no CP949 form
        {QStringLiteral("de\u0001mo"), QStringLiteral("U+0001")},  // would split the login body
        {QStringLiteral("de\u0002mo"), QStringLiteral("U+0002")},
    };
    for (const auto& c : cases) {
        RecordingBoxes boxes;
        shell::LoginDialog dlg(server_, state_, boxes);
        Type(dlg, QStringLiteral("1000"), c.loginId, QStringLiteral("pw"));

        // Refused on the client side: one box naming the character, and the ID left as typed.
        EXPECT_FALSE(dlg.OnOK()) << c.named.toStdString();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(
            boxes.shown[0].text.startsWith(QStringLiteral("아이디에 사용할 수 없는 글자(%1)").arg(c.named)))
            << boxes.shown[0].text.toStdString();
        EXPECT_EQ(dlg.loginIdEdit()->text(), c.loginId);
    }
    // No case reached the network: the peer saw no connection at all.
    EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(LoginDialogTest, FocusStartsInTheFirstEmptyIdentifierElseInThePassword) {
    const struct {
        const char* branch;
        const char* loginId;
        int focused;  // 0 branch, 1 ID, 2 password
    } cases[] = {{"", "", 0}, {"", "demo", 0}, {"1000", "", 1}, {"1000", "demo", 2}};
    for (const auto& c : cases) {
        // Each case starts from a copy of the fixture state with its own branch and saved ID.
        core::LoginState state = state_;
        core::SetSessionField(state.session, core::session_field::kBranch, c.branch);
        std::snprintf(state.login.loginId, sizeof state.login.loginId, "%s", c.loginId);
        shell::LoginDialog dlg(server_, state, boxes_);
        dlg.show();
        // Lets the shown dialog settle its initial focus before it is read.
        QApplication::processEvents();
        const QWidget* edits[] = {dlg.branchEdit(), dlg.loginIdEdit(), dlg.passwordEdit()};
        EXPECT_EQ(dlg.focusWidget(), edits[c.focused]) << c.branch << "/" << c.loginId;
    }
}

TEST_F(LoginDialogTest, OpensAsLaidOutWithTheFocusInThePassword) {
    core::SetSessionField(state_.session, core::session_field::kBranch, "1000");
    std::snprintf(state_.login.loginId, sizeof state_.login.loginId, "demo");
    shell::LoginDialog dlg(server_, state_, boxes_);
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("고객접수프로그램"));
    EXPECT_EQ(dlg.saveIdsBox()->text(), QStringLiteral("ID 저장"));
    const auto buttons = dlg.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // findChildren gives no set order, so OK is found by its text.
    QPushButton* ok = buttons[0]->text() == QStringLiteral("확 인") ? buttons[0] : buttons[1];
    QPushButton* cancel = ok == buttons[0] ? buttons[1] : buttons[0];
    EXPECT_EQ(ok->text(), QStringLiteral("확 인"));
    EXPECT_EQ(cancel->text(), QStringLiteral("취 소"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(dlg.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.focusWidget(), dlg.passwordEdit());

    // Top to bottom: branch, ID, password, check box, then the buttons.
    const QWidget* order[] = {dlg.branchEdit(), dlg.loginIdEdit(), dlg.passwordEdit(), dlg.saveIdsBox(), ok};
    // Each widget's top edge is at or below the bottom edge of the one before it, in dialog
    // coordinates.
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_GE(order[i]->mapTo(&dlg, QPoint(0, 0)).y(),
                  order[i - 1]->mapTo(&dlg, QPoint(0, order[i - 1]->height())).y())
            << i;
    // OK and cancel share one row.
    EXPECT_EQ(ok->mapTo(&dlg, QPoint()).y(), cancel->mapTo(&dlg, QPoint()).y());
}

TEST_F(LoginDialogTest, EveryControlHasANameAndTheEditsAreNamedByTheirCaptions) {
    shell::LoginDialog dlg(server_, state_, boxes_);
    EXPECT_EQ(testsupport::UnnamedControls(&dlg), std::vector<std::string>());
    const std::pair<QLineEdit*, QString> edits[] = {{dlg.branchEdit(), QStringLiteral("지점코드")},
                                                    {dlg.loginIdEdit(), QStringLiteral("아이디")},
                                                    {dlg.passwordEdit(), QStringLiteral("비밀번호")}};
    for (const auto& [edit, caption] : edits) {
        // The caption must be the edit's accessible name, and a label whose buddy is the edit must
        // show the same caption.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), caption);
        QLabel* label = nullptr;
        for (QLabel* l : dlg.findChildren<QLabel*>())
            if (l->buddy() == edit) label = l;
        ASSERT_NE(label, nullptr) << caption.toStdString() << " has no label that is its buddy";
        EXPECT_EQ(label->text(), caption);
    }
}

TEST_F(LoginDialogTest, EscapeIsSwallowedAndEnterLogsIn) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), {});
    folder_.WriteServer(peer.port());
    shell::LoginDialog dlg(server_, state_, boxes_);
    dlg.show();
    QApplication::processEvents();
    Type(dlg, QStringLiteral("1000"), QStringLiteral("demo"), QStringLiteral("pw"));

    // Escape would close a plain QDialog; here the dialog stays open with result 0 and no login
    // sent.
    QTest::keyClick(dlg.passwordEdit(), Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "Escape must not end the program";
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(peer.Logins().size(), 0u);

    // Return triggers the default OK button, which logs in.
    QTest::keyClick(dlg.passwordEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(peer.Logins().size(), 1u);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(LoginDialogTest, EditsHoldAtMost63BytesOfCp949) {
    shell::LoginDialog dlg(server_, state_, boxes_);
    const QValidator* v = dlg.loginIdEdit()->validator();
    ASSERT_NE(v, nullptr);
    int pos = 0;
    // U+AC00 takes two bytes in CP949: 31 of them plus one ASCII letter make 63 bytes, the most
    // accepted.
    QString fits = QString(31, QChar(0xAC00)) + QLatin1Char('a');  // 31 Hangul = 62 bytes, + 1
    QString over = QString(32, QChar(0xAC00));                     // 64 bytes
    EXPECT_EQ(v->validate(fits, pos), QValidator::Acceptable);
    EXPECT_EQ(v->validate(over, pos), QValidator::Invalid);
    // Text put in without typing bypasses the validator; OK still refuses it rather than cutting it.
    Type(dlg, QString(64, QLatin1Char('1')), QStringLiteral("demo"), QStringLiteral("pw"));
    EXPECT_FALSE(dlg.OnOK());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(QStringLiteral("지점코드은(는) 63바이트")));
}

}  // namespace
