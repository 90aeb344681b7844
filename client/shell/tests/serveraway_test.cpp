// The client when the server goes away and comes back: requests fail with their own messages and never
// hang, the next request after the server is back goes through without a new login, and the window
// shows what the requests found.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <csignal>

#include "clients/clientbookdialog.h"
#include "history/historytab.h"
#include "platform/cp949.h"
#include "protocol/services.h"
#include "serverprocess.h"
#include "shell/mainwindow.h"
#include "shell/tabcontrol.h"
#include "testsupport.h"

namespace {

using testsupport::PeerReply;
using testsupport::ScriptedPeer;

// The fixture keeps the first port so that Restart binds the same one. The ini written in SetUp
// then still points the client at the server.
class ServerAwayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start(ZELVORIN_ORDER_SERVER, folder_.path() + "orders.db"));
        port_ = server_.port();
        folder_.WriteServer(port_);
    }
    // The old port is passed explicitly, so reconnecting needs no change to the client's settings.
    void Restart() {
        ASSERT_TRUE(server_.Start(ZELVORIN_ORDER_SERVER, folder_.path() + "orders.db",
                                  {"--port", std::to_string(port_)}));
    }
    // An ASSERT here returns only from this helper. The calling test carries on and is marked
    // failed.
    static void WaitForSearch(history::HistoryTab& tab) {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !tab.search().Running(); }))
            << "the history search did not end";
    }

    testsupport::TempWorkFolder folder_;
    testsupport::RecordingBoxes boxes_;
    ServerProcess server_;
    int port_ = 0;
};

TEST_F(ServerAwayTest, AScreenRequestFailsWhileTheServerIsDownAndTheNextOneAfterItIsBackGoesThrough) {
    shell::MainWindow main(boxes_, folder_.path());
    ASSERT_TRUE(testsupport::LogInToReferenceServer(main, boxes_));
    EXPECT_EQ(main.linkLabel()->text(), QStringLiteral("● 연결됨"));

    // SIGKILL stops the server without letting it close the connection in order.
    server_.Stop(SIGKILL);
    // The book is built directly rather than through the order tab, so that GetCustomerList can be
    // called twice by hand.
    clients::ClientBookDialog book(*main.context(), clients::ClientBookDialog::Mode::Manage);
    book.GetCustomerList();
    // The single box names the failed call after the general message.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(
        QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.\nError: "
                       "CPopupCustomerManage::GetCustomerList ")));
    // The failure leaves the list empty, and the link label switches to disconnected.
    EXPECT_EQ(book.listControl()->model()->rowCount(), 0);
    EXPECT_EQ(main.linkLabel()->text(), QStringLiteral("● 연결 끊김"));

    Restart();
    book.GetCustomerList();
    // The same session carries this request: no dialog is shown and no login is repeated.
    EXPECT_EQ(book.listControl()->model()->rowCount(), 50) << "reconnected without a new login";
    // The success adds no box, so the count stays at the one from the failure.
    EXPECT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(main.linkLabel()->text(), QStringLiteral("● 연결됨"));
}

TEST_F(ServerAwayTest, AHistorySearchWhileTheServerIsDownSaysSoAndTheNextOneAfterItIsBackFillsTheList) {
    shell::MainWindow main(boxes_, folder_.path());
    ASSERT_TRUE(testsupport::LogInToReferenceServer(main, boxes_));
    auto* tab = qobject_cast<history::HistoryTab*>(main.tabControl()->widget(2));
    // The period runs from 30 days ago (30 × 86400 seconds) to today.
    const std::time_t now = std::time(nullptr);
    tab->pane()->SetPeriod(history::LocalDay(now - 30 * 86400), history::LocalDay(now));

    server_.Stop(SIGKILL);
    // SearchPeriod returns before the search ends, so the test waits for it.
    tab->SearchPeriod();
    WaitForSearch(*tab);
    EXPECT_TRUE(tab->pane()->statusLabel()->text().startsWith(QStringLiteral("조회하지 못했습니다: ")));
    EXPECT_EQ(main.linkLabel()->text(), QStringLiteral("● 연결 끊김"));

    Restart();
    // The second search starts at least kClickGuardMs after the first.
    QTest::qWait(static_cast<int>(history::kClickGuardMs));
    tab->SearchPeriod();
    WaitForSearch(*tab);
    EXPECT_GT(tab->list().shownCount(), 0u);
    EXPECT_EQ(main.linkLabel()->text(), QStringLiteral("● 연결됨"));
    // A failed history search reports only in the status label, never in a box.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
}

TEST(ServerAwayMidStream, AHistoryCutOffBetweenTwoPartsEndsAsAFailureWithNothingCounted) {
    testsupport::TempWorkFolder folder;
    testsupport::RecordingBoxes boxes;
    // Logins succeed. Requests other than history get a one-row list. A history request gets a
    // first part marked "C" with one row of 18 "9000" values.
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const testsupport::PeerRequest& r) {
        if (r.type != protocol::frametype::kHistory)
            return PeerReply{false, 'S', ScriptedPeer::Rows({{"1", "A"}})};
        PeerReply first{
            false, 'S',
            protocol::BuildHistoryPart(1, "C", ScriptedPeer::Rows({std::vector<std::string>(18, "9000")}))};
        // After that part the peer hangs up, closing the listener as well. The next part never
        // arrives and reconnects are refused.
        first.then = {ScriptedPeer::HangUp()};
        return first;
    });
    folder.WriteServer(peer.port());
    shell::MainWindow main(boxes, folder.path());
    ASSERT_TRUE(testsupport::LogInThroughDialog(main, boxes));
    // LogInThroughDialog stops at OnOK, so the tabs are built here.
    main.FinishLogin();
    auto* tab = qobject_cast<history::HistoryTab*>(main.tabControl()->widget(2));
    tab->SearchPeriod();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !tab->search().Running(); }))
        << "a history cut off between two parts did not end";
    EXPECT_EQ(tab->list().shownCount(), 0u) << "half a reply is not the answer";
    // Counter 5 stays at "0 원" even though the first part carried amounts, because a partial reply
    // is not counted.
    EXPECT_EQ(tab->pane()->counter(5)->text(), QStringLiteral("0 원"));
    EXPECT_TRUE(tab->pane()->statusLabel()->text().startsWith(QStringLiteral("조회하지 못했습니다: ")));
}

}  // namespace
