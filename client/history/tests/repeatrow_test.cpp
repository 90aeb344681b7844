// The history's side of "다시 주문" and of an order just placed: the row handed to the order tab, the list
// searched again, and the 물품명 that only this program knows put on the order's slip.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <ctime>
#include <fstream>

#include "history/historytab.h"
#include "history/orderslip.h"
#include "history/pastorderrow.h"
#include "history/placedorders.h"
#include "historyfixture.h"
#include "platform/cp949.h"
#include "protocol/services.h"
#include "testsupport.h"

namespace history {
namespace {

using platform::Cp949;
using testsupport::PeerReply;
using testsupport::PeerRequest;
using testsupport::ScriptedPeer;

// Builds the local timestamp text for today at the given clock time, e.g. "09:00:00" becomes
// today's date, a space and "09:00:00". The format's trailing space joins date and time. Rows and
// the goodsOf lookup below compare against this exact text.
std::string TodayAt(const char* time) {
    const std::time_t now = std::time(nullptr);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d ", std::localtime(&now));
    return day + std::string(time);
}

// A row of today's history: accepted at `time`, by 김민준, 역삼역 to 교대역 with `memo`.
std::vector<std::string> Row(const char* time, const char* memo, const char* reservation = "") {
    // Cell 0 holds the accepted time and cell 16 the memo, which are the two cells goodsOf matches
    // on. The last cell is the reservation, empty unless one is given.
    return {TodayAt(time),
            Cp949("접수"),
            Cp949("카드"),
            Cp949("김민준"),
            Cp949("한빛물산"),
            Cp949("역삼역"),
            Cp949("서울특별시 강남구 역삼동 역삼역"),
            Cp949("미래상사"),
            Cp949("교대역"),
            Cp949("서울특별시 서초구 서초동 교대역"),
            "9000",
            "0",
            "9000",
            "",
            "",
            "",
            Cp949(memo),
            reservation};
}

// Wraps the rows in one history reply part through the protocol's own builder. Every search the
// scripted peer answers gets this same text.
std::string Part(const std::vector<std::vector<std::string>>& rows) {
    return protocol::BuildHistoryPart(1, "E", ScriptedPeer::Rows(rows));
}

// Every placed order has order number "42" and the same orderer, origin and destination as Row. So
// only sentAt, memo and goodsName tell these orders apart when they are matched to rows.
order::PlacedOrder Placed(std::time_t sentAt, const char* memo, const char* goods) {
    order::PlacedOrder p;
    p.orderNo = "42";
    p.sentAt = sentAt;
    p.orderer = Cp949("김민준");
    p.origin = Cp949("역삼역");
    p.destination = Cp949("교대역");
    p.memo = Cp949(memo);
    p.goodsName = Cp949(goods);
    return p;
}

class HistoryRepeatTest : public HistoryFixture {
  protected:
    // Each request to the scripted peer is answered with the rows_ current at that moment, as a
    // single part. A test can therefore change rows_ between searches to make the next search
    // return more rows.
    void SetUp() override {
        Start(
            [this](std::size_t, const PeerRequest&) {
                return PeerReply{false, 'S', Part(rows_)};
            },
            {{1, "K1"}, {3, "C1"}});
    }
    // Read by the peer's thread while the test changes it only between searches.
    std::vector<std::vector<std::string>> rows_ = {Row("09:00:00", "1층"),
                                                   Row("08:00:00", "경비실", "2031-02-03 14:30")};
    platform::ManualClock clock_;
};

TEST_F(HistoryRepeatTest, TheChosenRowGoesToTheOrderTabByButtonAndKey) {
    HistoryTab tab(context_, nullptr, clock_);
    QSignalSpy repeats(&tab, &HistoryTab::repeatOrderRequested);
    // Before any search the list is empty, so the click emits nothing and shows a prompt instead.
    tab.pane()->repeatButton()->click();
    EXPECT_EQ(repeats.count(), 0);
    EXPECT_EQ(tab.pane()->statusLabel()->text(), QStringLiteral("다시 주문할 주문을 목록에서 고르세요."));
    EXPECT_TRUE(tab.pane()->repeatButton()->toolTip().contains(QStringLiteral("Ctrl+R")));

    tab.SearchPeriod();
    Wait(tab);
    // Index 1 is the second row shown. The list is newest first, so this is the 08:00 row with 경비실
    // and the reservation.
    tab.listControl()->setCurrentIndex(tab.listControl()->model()->index(1, 0));
    tab.pane()->repeatButton()->click();
    ASSERT_EQ(repeats.count(), 1);
    const auto past = repeats[0][0].value<order::PastOrder>();
    EXPECT_EQ(past.originName, Cp949("역삼역"));
    EXPECT_EQ(past.originAddress, Cp949("서울특별시 강남구 역삼동 역삼역"));
    EXPECT_EQ(past.originCompany, Cp949("한빛물산"));
    EXPECT_EQ(past.destinationName, Cp949("교대역"));
    EXPECT_EQ(past.destinationAddress, Cp949("서울특별시 서초구 서초동 교대역"));
    EXPECT_EQ(past.destinationCompany, Cp949("미래상사"));
    EXPECT_EQ(past.payment, Cp949("카드"));
    EXPECT_EQ(past.memo, Cp949("경비실")) << "the row chosen, the second one (newest first)";
    EXPECT_EQ(past.reservation, "2031-02-03 14:30");

    // The Ctrl+R shortcut reaches the list only once the tab is shown, active and the list holds
    // focus.
    tab.show();
    QApplication::setActiveWindow(&tab);
    tab.listControl()->setFocus();
    tab.listControl()->setCurrentIndex(tab.listControl()->model()->index(0, 0));
    QTest::keyClick(tab.listControl(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(repeats.count(), 2);
    EXPECT_EQ(repeats[1][0].value<order::PastOrder>().memo, Cp949("1층"));

    // The row's menu, opened from the keyboard, names the key beside the entry.
    QString entries;
    // The context menu runs its own event loop and blocks sendEvent below. The inspection is
    // therefore queued first and waits until the popup exists. It records each entry with its
    // shortcut, then presses Return on 다시 주문, which gives the third emission.
    QTimer::singleShot(0, [&] {
        testsupport::WhenReady(
            &tab, [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                for (QAction* a : menu->actions())
                    entries += a->text() + QLatin1Char('|') + a->shortcut().toString() + QLatin1Char(';');
                for (QAction* a : menu->actions())
                    if (a->text() == QStringLiteral("다시 주문")) menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
            });
    });
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(tab.listControl(), &byKey);
    EXPECT_EQ(entries, QStringLiteral("주문서 인쇄|;복사|;다시 주문|Ctrl+R;"));
    ASSERT_EQ(repeats.count(), 3);
    // The only search is the SearchPeriod above; all three repeats come from the rows already
    // shown.
    EXPECT_EQ(Searches(), 1u) << "a repeat asks the server nothing";
}

TEST_F(HistoryRepeatTest, AnOrderPlacedRefreshesAListOfTodayOnly) {
    HistoryTab tab(context_, nullptr, clock_);
    const std::time_t now = std::time(nullptr);
    tab.OnOrderPlaced(Placed(now, "1층", "서류"));
    EXPECT_EQ(Searches(), 0u) << "a tab that shows no list yet stays as it is";

    tab.SearchPeriod();
    Wait(tab);
    // This changes rows_ between searches, which the fixture's comment allows, so the next reply
    // carries three rows.
    rows_.push_back(Row("10:00:00", "새 주문"));
    tab.OnOrderPlaced(Placed(now, "새 주문", ""));
    EXPECT_EQ(tab.list().shownCount(), 2u) << "the rows stay shown while the new list comes";
    Wait(tab);
    EXPECT_EQ(Searches(), 2u);
    EXPECT_EQ(tab.list().shownCount(), 3u);

    // A period in 2020 excludes today, so the placed order starts no search and shows no message
    // box.
    tab.pane()->SetPeriod({2020, 1, 1}, {2020, 1, 31});
    tab.OnOrderPlaced(Placed(now, "1층", ""));
    EXPECT_EQ(Searches(), 2u) << "a period without today";
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
}

TEST(PlacedOrdersTest, AnOrderPlacedHereGivesItsSlipItsGoodsName) {
    lists::ReportList list(HistoryTraits());
    // Two rows share 09:00 and differ only by memo. A third row at 11:30 has the same memo as the
    // first.
    for (const auto& row : {Row("09:00:00", "1층"), Row("09:00:00", "2층"), Row("11:30:00", "1층")}) {
        std::vector<std::string_view> cells(row.begin(), row.end());
        list.AppendRow(cells);
    }
    list.Rebuild(lists::SortState{});
    std::tm tm{};
    auto at = [&](int hour, int minute) {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &tm);
        // tm_isdst = -1 lets mktime decide daylight saving for the built time.
        tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = 0, tm.tm_isdst = -1;
        return std::mktime(&tm);
    };
    PlacedOrders placed;
    // The orders are sent at 09:01, 11:29 and 09:00. The 09:00 1층 row is one minute from the 09:01
    // order, and the 11:30 row is one minute from the 11:29 order.
    placed.Add(Placed(at(9, 1), "1층", "서류 봉투"));
    placed.Add(Placed(at(11, 29), "1층", "꽃바구니"));
    placed.Add(Placed(at(9, 0), "2층", ""));
    auto goodsOf = [&](const char* time, const char* memo) {
        for (std::size_t r = 0; r < list.shownCount(); ++r)
            if (list.Cell(r, 0) == TodayAt(time) && list.Cell(r, 16) == Cp949(memo))
                return placed.GoodsNameOf(list, r);
        return std::string("no row");
    };
    EXPECT_EQ(goodsOf("09:00:00", "1층"), Cp949("서류 봉투")) << "the order sent nearest its 접수일자";
    EXPECT_EQ(goodsOf("11:30:00", "1층"), Cp949("꽃바구니"));
    EXPECT_EQ(goodsOf("09:00:00", "2층"), "") << "an order placed without one";

    std::size_t first = 0;
    while (list.Cell(first, 16) != Cp949("1층") || list.Cell(first, 0) != TodayAt("09:00:00")) ++first;
    const auto lines = OrderSlipLines(list, first, placed.GoodsNameOf(list, first));
    // The slip has 19 lines with a goods name, the last being the 물품명 line, and 18 without one.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines.back(), std::make_pair(QStringLiteral("물품명"), QStringLiteral("서류 봉투")));
    EXPECT_EQ(OrderSlipLines(list, first).size(), 18u) << "no 물품명 line where none is known";
}

TEST(PlacedOrdersTest, OrdersPlacedBeforeARestartAreReadBackFromTheWorkFolder) {
    testsupport::TempWorkFolder folder;
    const std::string path = folder.path() + kPlacedOrdersFileName;
    EXPECT_EQ(PlacedOrders(path).size(), 0u) << "no file yet";
    const std::time_t now = std::time(nullptr);
    // The memo holds CR, LF, tab and backslash to check that these survive the file's line and
    // field format.
    const char* memo = "1층\r\n\t안내\\데스크";
    {
        PlacedOrders first(path);
        first.Add(Placed(now, memo, "서류\t봉투"));
        first.Add(Placed(now, "2층", ""));
    }
    // A line the program could not finish when it ended.
    std::ofstream(path, std::ios::binary | std::ios::app) << "17\tx\\";

    const PlacedOrders again(path);
    ASSERT_EQ(again.size(), 1u) << "the order without a 물품명 is not kept, the broken line is passed over";
    lists::ReportList list(HistoryTraits());
    const auto row = Row("00:00:00", memo);
    std::vector<std::string_view> cells(row.begin(), row.end());
    // The row's accepted time is formatted from exactly the second the order was sent, so the
    // reloaded order matches this row.
    const std::string accepted = [&] {
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        return std::string(text);
    }();
    cells[0] = accepted;
    list.AppendRow(cells);
    list.Rebuild(lists::SortState{});
    EXPECT_EQ(again.GoodsNameOf(list, 0), Cp949("서류\t봉투"));
}

}  // namespace
}  // namespace history
