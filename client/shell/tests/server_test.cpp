// Against the reference order server: the login dialog and the basic data end to end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "clients/clientbookdialog.h"
#include "core/sessionfields.h"
#include "serverprocess.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "shell/tabcontrol.h"
#include "testsupport.h"

namespace {

using testsupport::RecordingBoxes;
using testsupport::TempWorkFolder;

// Each test starts the reference server on a fresh database inside its own temporary folder, so no
// test sees orders or logins left by another. folder_ is declared first, so it is destroyed after
// server_.
class ReferenceServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start(ZELVORIN_ORDER_SERVER, folder_.path() + "orders.db"));
        // The port is known only once Start has succeeded, so the ini entry that the client reads
        // is written after it.
        folder_.WriteServer(server_.port());
    }

    TempWorkFolder folder_;
    ServerProcess server_;
    RecordingBoxes boxes_;
};

TEST_F(ReferenceServerTest, DemoLoginLoadsEveryBasicTable) {
    shell::MainWindow main(boxes_, folder_.path());
    // LoadSavedLogin runs before the dialog is built because the dialog works on the login state
    // it fills, including the client version.
    main.LoadSavedLogin();
    shell::LoginDialog dlg(main.server(), main.loginState(), boxes_);
    dlg.branchEdit()->setText(QStringLiteral("1000"));
    dlg.loginIdEdit()->setText(QStringLiteral("demo"));
    dlg.passwordEdit()->setText(QStringLiteral("demo1234"));
    // On failure, the texts of any boxes shown are printed, so the server's refusal appears in the
    // test output.
    ASSERT_TRUE(dlg.OnOK()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
    // The checks below rely on FinishLogin having loaded the basic tables and built the tab
    // control.
    main.FinishLogin();

    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(core::SessionField(main.loginState().session, core::session_field::kAccountKey).empty());
    // Every basic table must be non-empty and ordered by CodeNumber of its codes. Neighbours with
    // equal numbers pass, because the check is EXPECT_LE.
    for (std::size_t i = 0; i < core::kBasicTableCount; ++i) {
        const core::CodeTable& table = main.tables().Table(static_cast<core::BasicTable>(i));
        EXPECT_FALSE(table.empty()) << core::BasicData::kServiceCodes[i];
        for (std::size_t r = 1; r < table.size(); ++r)
            EXPECT_LE(core::CodeNumber(table[r - 1].code), core::CodeNumber(table[r].code));
    }
    ASSERT_NE(main.tabControl(), nullptr);
    EXPECT_EQ(main.tabControl()->count(), 3);
}

TEST_F(ReferenceServerTest, ARefusalShowsTheServersTextAndKeepsTheDialog) {
    // There are two refusals, a wrong password and a stopped ID. Each expects exactly one box,
    // holding the text the server sent.
    const struct {
        const char* loginId;
        const char* password;
        QString expected;
    } cases[] = {
        {"demo", "not-the-password", QStringLiteral("아이디 또는 비밀번호가 올바르지 않습니다.")},
        {"stopped", "demo1234", QStringLiteral("사용이 중지된 아이디입니다. 관리자에게 문의하세요.")},
    };
    // One connection serves both cases. Each case gets its own boxes and state, so Texts() holds
    // only that case's message.
    core::ServerConnection connection(boxes_);
    for (const auto& c : cases) {
        RecordingBoxes boxes;
        core::LoginState state;
        // No MainWindow loads the saved login here, so the client version is put into the state by
        // hand.
        std::snprintf(state.login.version, sizeof state.login.version, "14031");
        shell::LoginDialog dlg(connection, state, boxes);
        dlg.branchEdit()->setText(QStringLiteral("1000"));
        dlg.loginIdEdit()->setText(QString::fromUtf8(c.loginId));
        dlg.passwordEdit()->setText(QString::fromUtf8(c.password));
        EXPECT_FALSE(dlg.OnOK()) << c.loginId;
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        // Both entries are left as typed, so the user can correct them and try again.
        EXPECT_EQ(dlg.loginIdEdit()->text(), QString::fromUtf8(c.loginId));
        EXPECT_EQ(dlg.passwordEdit()->text(), QString::fromUtf8(c.password));
        EXPECT_EQ(boxes.Texts(), QStringList{c.expected}) << c.loginId;
    }
}

TEST_F(ReferenceServerTest, TheOrderTabOpensTheClientBookWithTheDemoClients) {
    shell::MainWindow main(boxes_, folder_.path());
    ASSERT_TRUE(testsupport::LogInToReferenceServer(main, boxes_));
    main.show();

    // rows starts at -1 so that a handler that never ran can be told apart from an empty list.
    int rows = -1;
    QString title;
    QString firstName;
    // The handler is registered before the click because the book runs modally. click() returns
    // only after the handler has pressed the close button, and only then are title and rows
    // checked.
    testsupport::OnNextModal<clients::ClientBookDialog>([&](clients::ClientBookDialog* book) {
        title = book->windowTitle();
        // The list is asked for once the window shows.
        testsupport::WhenReady(
            book, [book] { return book->listControl()->model()->rowCount() > 0; },
            [&, book] {
                rows = book->listControl()->model()->rowCount();
                // This reads column 1 of the first row.
                firstName = book->listControl()->model()->index(0, 1).data().toString();
                book->button(QStringLiteral("닫기"))->click();
            });
    });
    auto* manage = main.findChild<QPushButton*>(QStringLiteral("customerManage"));
    ASSERT_NE(manage, nullptr);
    manage->click();
    EXPECT_EQ(title, QStringLiteral("거래처 관리"));
    // The reference database holds 50 demo clients.
    EXPECT_EQ(rows, 50);
    EXPECT_FALSE(firstName.isEmpty());
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
}

}  // namespace
