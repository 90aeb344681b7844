// An account update against the reference order server that the next login shows.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "account/accounttab.h"
#include "core/sessionfields.h"
#include "platform/cp949.h"
#include "serverprocess.h"
#include "shell/mainwindow.h"
#include "shell/tabcontrol.h"
#include "testsupport.h"

namespace {

TEST(AccountAgainstTheReferenceServer, AChangedUserNameComesBackAtTheNextLogin) {
    testsupport::TempWorkFolder folder;
    ServerProcess server;
    // The reference server keeps its database in the temporary folder, so both logins below see
    // the same stored account.
    ASSERT_TRUE(server.Start(ZELVORIN_ORDER_SERVER, folder.path() + "orders.db"));
    folder.WriteServer(server.port());
    testsupport::RecordingBoxes boxes;
    std::string before;
    {
        // The first window lives only in this block and is gone before the second login opens a
        // new session.
        shell::MainWindow main(boxes, folder.path());
        ASSERT_TRUE(testsupport::LogInToReferenceServer(main, boxes, QStringLiteral("demo2")));
        // Keeps field 8 as the server first had it, in CP949 bytes, so it can be put back at the
        // end.
        before = std::string(core::SessionField(main.loginState().session, 8));
        auto* tab = qobject_cast<account::AccountTab*>(main.tabControl()->widget(1));
        ASSERT_NE(tab, nullptr);
        tab->edit(QStringLiteral("사용자"))->setText(QStringLiteral("한지민"));
        tab->SaveAccount();
        // Two boxes are expected by this point, the second being the update notice; on failure
        // every recorded text is printed.
        ASSERT_EQ(boxes.shown.size(), 2u) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(boxes.shown[1].text, QStringLiteral("사용자 정보를 업데이트하였습니다!!!"));
    }
    shell::MainWindow again(boxes, folder.path());
    ASSERT_TRUE(testsupport::LogInToReferenceServer(again, boxes, QStringLiteral("demo2")));
    EXPECT_EQ(core::SessionField(again.loginState().session, 8), platform::Cp949("한지민"));

    // The demo user as it was.
    auto* tab = qobject_cast<account::AccountTab*>(again.tabControl()->widget(1));
    // The saved CP949 bytes go back to UTF-8 before they can be typed into the edit.
    tab->edit(QStringLiteral("사용자"))->setText(QString::fromStdString(platform::Cp949ToUtf8(before)));
    tab->SaveAccount();
    // The session already carries the restored value after the save, without another login.
    EXPECT_EQ(core::SessionField(again.loginState().session, 8), before);
}

}  // namespace
