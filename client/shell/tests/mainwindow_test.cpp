/*
 * Tests the main window once a login has finished, against a scripted peer. It covers the
 * basic-data requests the window sends and the tables they fill, what happens when one of them
 * fails, per-tab window sizes kept in Control.ini, the order of teardown, the link indicator and
 * the shortcut to today's orders. Each test builds a ScriptedPeer whose callback answers every
 * request from its index and body, then logs in through LoginFixture. FinishLogin then starts the
 * basic-data loading. RecordingBoxes keeps every message box, so a test can require that none
 * appeared, and a last test checks that the application fonts cover Hangul.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include "platform/profile.h"
#include "protocol/services.h"
#include "scriptedpeer.h"
#include "shell/mainwindow.h"
#include "shell/tabcontrol.h"
#include "testsupport.h"

namespace {

using core::BasicTable;
using testsupport::PeerReply;
using testsupport::PeerRequest;
using testsupport::RecordingBoxes;
using testsupport::ScriptedPeer;
using testsupport::TempWorkFolder;

using MainWindowTest = testsupport::LoginFixture;

// Each basic-data request answered with rows naming the service code it asked for.
PeerReply TableOf(const PeerRequest& request) {
    // The service is taken from the body: a first field of "G" gives "G", and anything else gives
    // the three characters after the first separator. For example, "ACC9\x01" "148\x01" gives
    // "148". If there is no separator, find returns npos, npos + 1 wraps to 0, and the first three
    // characters are used.
    const std::string service = request.body.substr(0, request.body.find('\x01')) == "G"
                                    ? "G"
                                    : request.body.substr(request.body.find('\x01') + 1, 3);
    // Each table comes back as two rows, the larger code first. The index expectations in the
    // tests therefore depend on how the window arranges the rows it receives.
    return PeerReply{false, 'S', ScriptedPeer::Rows({{"20", service + "-b"}, {"3", service + "-a"}})};
}

// SessionReply puts "ACC9" in session field 1, and every type-11 request carries it as its first
// field. FinishLogin must send exactly these seven requests, one at a time, in this order.
TEST_F(MainWindowTest, BasicDataLoadsTheSevenTablesInOrder) {
    ScriptedPeer peer(ScriptedPeer::SessionReply({{1, "ACC9"}}),
                      [](std::size_t, const auto& r) { return TableOf(r); });
    shell::MainWindow main(boxes_, folder_.path());
    LogIn(peer, main);
    main.FinishLogin();

    // No box may appear while loading succeeds; the joined texts are printed only to explain a
    // failure.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
    // The expectations below tie 148 to the payment types, 190 and 191 to the two vehicle kinds,
    // and the type-12 request to the banks. Each reply is matched to its table by the position of
    // its request in this list.
    const std::vector<std::pair<std::uint8_t, std::string>> expected = {{11,
                                                                         "ACC9\x01"
                                                                         "148\x01"},
                                                                        {11,
                                                                         "ACC9\x01"
                                                                         "186\x01"},
                                                                        {11,
                                                                         "ACC9\x01"
                                                                         "187\x01"},
                                                                        {11,
                                                                         "ACC9\x01"
                                                                         "188\x01"},
                                                                        {11,
                                                                         "ACC9\x01"
                                                                         "190\x01"},
                                                                        {11,
                                                                         "ACC9\x01"
                                                                         "191\x01"},
                                                                        {12, "G\x01\x01"}};
    std::vector<std::pair<std::uint8_t, std::string>> sent;
    for (const auto& r : peer.Requests()) sent.emplace_back(r.type, r.body);
    EXPECT_EQ(sent, expected);

    const auto& tables = main.tables();
    EXPECT_EQ(tables.PaymentTypeTable()[0].name, "148-a");
    EXPECT_EQ(tables.VehicleKindTable2()[0].name, "190-a");
    EXPECT_EQ(tables.VehicleKindTable1()[0].name, "191-a");
    EXPECT_EQ(tables.BankTable()[1].name, "G-b");
    // Casting each index to BasicTable assumes that the enumerators run from 0 to kBasicTableCount
    // - 1.
    for (std::size_t i = 0; i < core::kBasicTableCount; ++i)
        EXPECT_TRUE(tables.IsLoaded(static_cast<BasicTable>(i))) << i;
}

// The callback's index counts from zero over the requests it answers. Index 2 is the third
// basic-data request, 187, which is the body the error text names.
TEST_F(MainWindowTest, AFailureAtTheThirdTableLeavesTheRestUnloadedAndSaysSo) {
    ScriptedPeer peer(ScriptedPeer::SessionReply({{1, "ACC9"}}), [](std::size_t index, const auto& r) {
        return index == 2 ? ScriptedPeer::HangUp() : TableOf(r);
    });
    shell::MainWindow main(boxes_, folder_.path());
    LogIn(peer, main);
    main.FinishLogin();

    // Exactly two boxes appear: the transport error, with the failing caller and request body
    // appended after "Error: ", then one notice that the basic data could not be loaded. No box is
    // shown per table.
    EXPECT_EQ(
        boxes_.Texts(),
        (QStringList{QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.\nError: "
                                    "CMerintaDlg::GetBasicData ACC9\x01"
                                    "187\x01\n"),
                     QStringLiteral("기초 데이타를 가지고 오지 못했습니다. 프로그램을 다시 시작해 보세요")}));
    const auto& tables = main.tables();
    // The two tables answered before the hang-up stay loaded. Loading stops at the failure, so the
    // failed table and all later ones stay unloaded and empty.
    EXPECT_TRUE(tables.IsLoaded(BasicTable::PaymentType));
    EXPECT_TRUE(tables.IsLoaded(BasicTable::RouteType));
    for (BasicTable t : {BasicTable::GoodsType, BasicTable::VehicleType, BasicTable::VehicleKind2,
                         BasicTable::VehicleKind1, BasicTable::Bank}) {
        EXPECT_FALSE(tables.IsLoaded(t)) << static_cast<int>(t);
        EXPECT_TRUE(tables.Table(t).empty());
    }
    // The window is still built, its pages coping with the missing tables.
    ASSERT_NE(main.tabControl(), nullptr);
    // The three pages are still built, so the window stays usable without the missing tables.
    EXPECT_EQ(main.tabControl()->count(), 3);
}

// The window's size depends on the current tab: tab 2 uses kWideSize and tabs 0 and 1 use
// kNarrowSize. Every switch must keep the frame's top-left corner and keep the tab control filling
// the client area.
TEST_F(MainWindowTest, TabsResizeTheWindowKeepingItsTopLeftCorner) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const auto& r) { return TableOf(r); });
    shell::MainWindow main(boxes_, folder_.path());
    LogIn(peer, main);
    main.FinishLogin();
    main.move(120, 80);
    main.show();

    shell::TabControl* tabs = main.tabControl();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("주문 접수 프로그램"));
    EXPECT_EQ(
        (QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2)}),
        (QStringList{QStringLiteral("주문접수"), QStringLiteral("고객정보"), QStringLiteral("접수이력")}));
    // frameGeometry includes the window decorations, so the constants are outer sizes, not client
    // sizes.
    EXPECT_EQ(main.frameGeometry().size(), shell::MainWindow::kNarrowSize);

    const struct {
        int tab;
        QSize size;
    } steps[] = {{2, shell::MainWindow::kWideSize},
                 {0, shell::MainWindow::kNarrowSize},
                 {2, shell::MainWindow::kWideSize},
                 {1, shell::MainWindow::kNarrowSize}};
    for (const auto& s : steps) {
        // The corner is read before each switch, so each step compares against the position the
        // previous step left.
        const QPoint topLeft = main.frameGeometry().topLeft();
        tabs->setCurrentIndex(s.tab);
        EXPECT_EQ(tabs->GetCurSel(), s.tab);
        EXPECT_EQ(main.frameGeometry().size(), s.size) << s.tab;
        EXPECT_EQ(main.frameGeometry().topLeft(), topLeft) << s.tab;
        EXPECT_EQ(tabs->geometry(), main.rect()) << "the tab control fills the window";
    }
}

// A size the user drags onto a tab is kept for that tab only. When the window closes, it is
// written to Control.ini under CMerintaDlg, and a new window restores it.
TEST_F(MainWindowTest, ASizeTheUserGivesATabStaysWithThatTabAndAcrossRuns) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const auto& r) { return TableOf(r); });
    const QSize narrow = shell::MainWindow::kNarrowSize;
    const QSize order(520, 640), history(1100, 720);
    {
        shell::MainWindow main(boxes_, folder_.path());
        LogIn(peer, main);
        main.FinishLogin();
        main.show();
        shell::TabControl* tabs = main.tabControl();
        // The user drags the frame: the sizes are those of the whole window.
        auto drag = [&](QSize outer) { main.resize(outer - (main.frameGeometry().size() - main.size())); };
        tabs->setCurrentIndex(2);
        drag(history);
        tabs->setCurrentIndex(0);
        // The history tab's new size does not carry over: tab 0 has not been dragged yet and still
        // opens at kNarrowSize.
        EXPECT_EQ(main.frameGeometry().size(), narrow) << "the order tab starts at its own size";
        drag(order);
        const struct {
            int tab;
            QSize size;
        } steps[] = {{1, narrow}, {2, history}, {0, order}, {1, narrow}};
        for (const auto& s : steps) {
            tabs->setCurrentIndex(s.tab);
            EXPECT_EQ(main.frameGeometry().size(), s.size) << "tab " << s.tab;
        }
    }
    const std::string ini = folder_.path() + "Control.ini";
    // Only one dimension per tab is checked here. The customer tab has no key at all, so the
    // lookup returns the default -1.
    EXPECT_EQ(platform::GetProfileInt(ini, "CMerintaDlg", "HISTORY_TAB_WIDTH", 0), 1100);
    EXPECT_EQ(platform::GetProfileInt(ini, "CMerintaDlg", "ORDER_TAB_HEIGHT", 0), 640);
    EXPECT_EQ(platform::GetProfileInt(ini, "CMerintaDlg", "CUSTOMER_TAB_WIDTH", -1), -1)
        << "a tab never resized follows the start size";

    // A fresh window on the same work folder reads the saved sizes. It opens at the order tab's
    // dragged size because tab 0 is current.
    shell::MainWindow main(boxes_, folder_.path());
    LogIn(peer, main);
    main.FinishLogin();
    main.show();
    EXPECT_EQ(main.frameGeometry().size(), order);
    const struct {
        int tab;
        QSize size;
    } steps[] = {{2, history}, {1, narrow}, {0, order}};
    for (const auto& s : steps) {
        main.tabControl()->setCurrentIndex(s.tab);
        EXPECT_EQ(main.frameGeometry().size(), s.size) << "after the restart, tab " << s.tab;
    }
}

// A page that uses its context while it is destroyed, as a list saving its column layout does.
struct SeenAtDestruction {
    // Each default is the opposite of what the test expects, so every field proves that the
    // destructor wrote it.
    bool destroyed = false;
    std::string workFolder;
    bool callDelivered = true;
    bool bankTableEmpty = false;
};

// The page holds references to the window's context and to the record, and reads the context in
// its destructor. This catches teardown that frees the context before the pages.
class ProbePage final : public QWidget {
  public:
    ProbePage(core::AppContext& context, SeenAtDestruction& seen) : context_(context), seen_(seen) {}
    ~ProbePage() override {
        seen_.destroyed = true;
        seen_.workFolder = context_.workFolder;
        // The call uses FailureReport::Silent, and the test later requires that no box appeared,
        // so a refused call must stay quiet.
        seen_.callDelivered =
            context_.service
                .Call("CProbe::Destroy", protocol::packet::kClients, "x\x01", core::FailureReport::Silent)
                .delivered;
        seen_.bankTableEmpty = context_.tables.BankTable().empty();
    }

  private:
    core::AppContext& context_;
    SeenAtDestruction& seen_;
};

// When main goes out of scope, the connection and the tables must already be gone when the pages
// are destroyed. The context itself must still be readable, as the work folder shows.
TEST_F(MainWindowTest, PagesAreDestroyedAfterTheConnectionAndBeforeTheirContext) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const auto& r) { return TableOf(r); });
    SeenAtDestruction seen;
    {
        shell::MainWindow main(boxes_, folder_.path());
        LogIn(peer, main);
        main.FinishLogin();
        ASSERT_NE(main.context(), nullptr);
        // The page is created with new and nothing in the test deletes it, so seen.destroyed holds
        // only if the window's teardown destroys it. Index 3 places it after the three built-in
        // tabs.
        main.tabControl()->InsertItem(3, QStringLiteral("probe"), new ProbePage(*main.context(), seen));
    }
    ASSERT_TRUE(seen.destroyed);
    EXPECT_EQ(seen.workFolder, folder_.path());
    EXPECT_FALSE(seen.callDelivered) << "the connection is closed before the pages go";
    EXPECT_TRUE(seen.bankTableEmpty) << "the tables are freed before the pages go";
    // size() is used as a bool here: any shown box fails.
    EXPECT_FALSE(boxes_.shown.size()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
}

// The peer is held in a unique_ptr so it can be destroyed halfway through, which plays the server
// closing the connection.
TEST_F(MainWindowTest, TheCornerTurnsRedWhenTheServerClosesTheIdleConnection) {
    auto peer = std::make_unique<ScriptedPeer>(ScriptedPeer::SessionReply(),
                                               [](std::size_t, const auto& r) { return TableOf(r); });
    shell::MainWindow main(boxes_, folder_.path());
    LogIn(*peer, main);
    main.FinishLogin();
    ASSERT_EQ(main.linkLabel()->text(), QStringLiteral("● 연결됨"));
    const std::size_t requests = peer->Requests().size();
    // Waiting just over two probe intervals proves the check neither turns an idle link red nor
    // sends any request to the peer.
    QTest::qWait(2 * shell::MainWindow::kLinkProbeMs + 200);
    EXPECT_EQ(main.linkLabel()->text(), QStringLiteral("● 연결됨")) << "an idle connection stays green";
    EXPECT_EQ(peer->Requests().size(), requests) << "the look sends nothing";

    peer.reset();  // the server closes the connection and is gone
    // The label must change within four probe intervals after the peer is gone, and without any
    // message box.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.linkLabel()->text() == QStringLiteral("● 연결 끊김"); },
                                4 * shell::MainWindow::kLinkProbeMs))
        << "still " << main.linkLabel()->text().toStdString();
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
}

// History requests get a reply of "0\x01"; every other request gets the usual table rows.
TEST_F(MainWindowTest, TodaysOrdersOpensTheHistoryTabAndSearchesToday) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const PeerRequest& r) {
        if (r.type == protocol::frametype::kHistory) return PeerReply{false, 'S', "0\x01"};
        return TableOf(r);
    });
    shell::MainWindow main(boxes_, folder_.path());
    LogIn(peer, main);
    main.FinishLogin();
    main.show();
    main.ShowTodaysOrders();
    EXPECT_EQ(main.tabControl()->GetCurSel(), shell::MainWindow::kHistoryTab);
    // The request body must contain today's date in yyMMdd form twice in a row, joined by a
    // separator.
    const std::string today = QDate::currentDate().toString(QStringLiteral("yyMMdd")).toStdString();
    // The search is sent only as events are processed, so qWaitFor pumps the event loop for up to
    // 5 s until a history request reaches the peer.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& r : peer.Requests())
                if (r.type == protocol::frametype::kHistory) return true;
            return false;
        },
        5000))
        << "no history request";
    std::string body;
    // The last history request's body is the one checked.
    for (const auto& r : peer.Requests())
        if (r.type == protocol::frametype::kHistory) body = r.body;
    EXPECT_NE(body.find(today + '\x01' + today), std::string::npos) << body;
}

}  // namespace

namespace {

// The four application fonts must have pixel sizes 12, 12, 15 and 16, and each must contain a
// Hangul syllable, whichever family the system substitutes. The resolved family is printed on
// failure.
TEST(AppFonts, WindowsFacesResolveToAFaceWithHangul) {
    const core::AppFonts fonts = core::MakeAppFonts();
    const int pixels[] = {12, 12, 15, 16};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fonts[i].pixelSize(), pixels[i]);
        EXPECT_TRUE(QFontMetrics(fonts[i]).inFont(QChar(0xAC00)))
            << QFontInfo(fonts[i]).family().toStdString();
    }
    EXPECT_TRUE(QFontMetrics(core::DialogFont()).inFont(QChar(0xD55C)));
}

}  // namespace
