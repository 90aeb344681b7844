// The history tab against a scripted server: parts, totals, failures, the live view, export and slips.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <filesystem>
#include <set>

#include "history/historytab.h"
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

// Eighteen cells in the list's column order, alike except for the accepted time, the state, and
// the cash and card amounts in columns 11 and 12. Korean texts are CP949, and the fee in column 10
// is 9000 in every row.
std::vector<std::string> Row(const char* at, const char* state, const char* cash, const char* card) {
    return {at,
            Cp949(state),
            Cp949("현금"),
            Cp949("김민준"),
            Cp949("퀵상사"),
            Cp949("역삼동"),
            "a",
            Cp949("본사"),
            Cp949("교대역"),
            "b",
            "9000",
            cash,
            card,
            "7",
            Cp949("홍길동"),
            "010",
            "",
            ""};
}

// Parts flagged "C" say more are to come; an "E" part ends the reply.
std::string Part(int n, const char* flag, const std::vector<std::vector<std::string>>& rows) {
    return protocol::BuildHistoryPart(static_cast<std::size_t>(n), flag, ScriptedPeer::Rows(rows));
}

class HistoryTabTest : public HistoryFixture {
  protected:
    void StartWith(ScriptedPeer::Script script) { Start(std::move(script), {{1, "K1"}, {3, "C1"}}); }
    QStringList Counters(HistoryTab& tab) {
        QStringList out;
        // The six counters are cash count and amount, card count and amount, then total count and
        // amount.
        for (int i = 0; i < 6; ++i) out << tab.pane()->counter(i)->text();
        return out;
    }

    // The tab's click guard and its marks run on this clock, so tests move time by hand. One
    // second of it lets a click through again.
    platform::ManualClock clock_;
};

TEST_F(HistoryTabTest, AReplyInThreePartsIsShownOnceSortedAndCountedWhole) {
    StartWith([](std::size_t, const PeerRequest&) {
        // The first reply carries the two later parts in then, so one request gets all three. The
        // last part holds a row paid by neither cash nor card.
        PeerReply first{false, 'S', Part(1, "C", {Row("2026-12-01 09:00:00", "완료", "9000", "0")})};
        first.then = {PeerReply{false, 'S', Part(2, "C", {Row("2026-12-03 09:00:00", "배차", "0", "9000")})},
                      PeerReply{false, 'S',
                                Part(3, "E",
                                     {Row("2026-12-02 09:00:00", "접수", "9000", "0"),
                                      Row("2026-12-02 08:00:00", "접수", "0", "0")})}};
        return first;
    });
    HistoryTab tab(context_, nullptr, clock_);
    int rebuilds = 0;
    tab.list().SetRebuildHook([&](const lists::ReportList&) { ++rebuilds; });
    tab.pane()->SetPeriod({2026, 12, 1}, {2026, 12, 12});
    tab.SearchPeriod();
    // Checked right after the click, before any part has arrived.
    EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::WaitCursor);
    Wait(tab);
    EXPECT_EQ(peer_->Requests().back().body,
              "K1\x01"
              "1000\x01"
              "C1\x01"
              "261201\x01"
              "261212\x01");
    // The hook counts sorts. A single sort for three parts shows that rows are stored as they come
    // and sorted only when "E" arrives.
    EXPECT_EQ(rebuilds, 1) << "sorted once, when the last part is in";
    auto* model = tab.listControl()->model();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("2026-12-03 09:00:00"));
    EXPECT_EQ(model->index(3, 0).data().toString(), QStringLiteral("2026-12-01 09:00:00"));
    EXPECT_EQ(model->index(0, 12).data().toString(), QStringLiteral("9,000"));
    // Two cash rows of 9000, one card row of 9000 and one row of neither: four rows, three
    // payments, 27,000 in all.
    EXPECT_EQ(Counters(tab),
              (QStringList{QStringLiteral("2 건"), QStringLiteral("18,000 원"), QStringLiteral("1 건"),
                           QStringLiteral("9,000 원"), QStringLiteral("3 건"), QStringLiteral("27,000 원")}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(HistoryTabTest, TwoClicksWithinASecondSendOneSearch) {
    StartWith(Answer('S', Part(1, "E", {Row("2026-12-01 09:00:00", "완료", "9000", "0")})));
    HistoryTab tab(context_, nullptr, clock_);
    tab.SearchPeriod();
    Wait(tab);
    // The click 500 ms after the first accepted one is dropped, even though the first search had
    // ended. At 1000 ms the third click goes out.
    clock_.Advance(500);
    tab.SearchPeriod();
    Wait(tab);
    EXPECT_EQ(Searches(), 1u);
    clock_.Advance(500);
    tab.SearchPeriod();
    Wait(tab);
    EXPECT_EQ(Searches(), 2u);
}

TEST_F(HistoryTabTest, AFailedSearchEmptiesTheCountersAndSaysWhyInThePane) {
    int calls = 0;
    StartWith([&calls](std::size_t, const PeerRequest&) {
        switch (calls++) {
            case 0:
                // Requests in turn get a good reply, a server message 'M', then a hang-up.
                return PeerReply{false, 'S', Part(1, "E", {Row("2026-12-01 09:00:00", "완료", "9000", "0")})};
            case 1:
                return PeerReply{false, 'M', Cp949("조회 기간이 너무 깁니다.")};
            default:
                return ScriptedPeer::HangUp();
        }
    });
    HistoryTab tab(context_, nullptr, clock_);
    tab.SearchPeriod();
    Wait(tab);
    EXPECT_EQ(tab.pane()->counter(1)->text(), QStringLiteral("9,000 원"));

    clock_.Advance(1000);
    tab.SearchPeriod();
    Wait(tab);
    // The failed search clears the previous rows and counters instead of keeping them.
    EXPECT_EQ(tab.listControl()->model()->rowCount(), 0);
    EXPECT_EQ(Counters(tab),
              (QStringList{QStringLiteral("0 건"), QStringLiteral("0 원"), QStringLiteral("0 건"),
                           QStringLiteral("0 원"), QStringLiteral("0 건"), QStringLiteral("0 원")}));
    EXPECT_EQ(tab.pane()->statusLabel()->text(),
              QStringLiteral("조회하지 못했습니다: 조회 기간이 너무 깁니다."));

    clock_.Advance(1000);
    tab.SearchPeriod();
    Wait(tab);
    EXPECT_TRUE(tab.pane()->statusLabel()->text().startsWith(QStringLiteral("조회하지 못했습니다: 데이터")))
        << tab.pane()->statusLabel()->text().toStdString();
    EXPECT_TRUE(boxes_.shown.empty()) << "failures are told in the pane, not in a box";
}

TEST_F(HistoryTabTest, AReplyForAnotherServiceIsAnUnknownMessage) {
    StartWith([](std::size_t, const PeerRequest&) {
        // A well-formed history part, sent under the clients frame type.
        PeerReply other{false, 'S',
                        "1\x01"
                        "E\x01"
                        "0\x01"};
        other.type = protocol::frametype::kClients;
        return other;
    });
    HistoryTab tab(context_, nullptr, clock_);
    tab.SearchPeriod();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !boxes_.shown.empty(); })) << "no box";
    EXPECT_EQ(boxes_.Texts(), QStringList{QStringLiteral("Unknown Message")});
}

// Every way a search can end gives the tab back: no wait cursor, and the next "조 회" is taken.
struct Ending {
    const char* name;
    std::function<PeerReply()> reply;
    bool peerStays;  // false: the peer is gone, so the next search fails too, but it is made
};

// Lets gtest print the case's name for a parameter.
void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class SearchEndingTest : public HistoryTabTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(SearchEndingTest, EndsTheSearchSoThatTheNextOneRuns) {
    const Ending& ending = GetParam();
    int calls = 0;
    StartWith([&](std::size_t, const PeerRequest&) {
        // Only the first request gets the ending under test. Every later request gets a good
        // one-row reply, which shows the tab can search again.
        if (calls++ == 0) return ending.reply();
        return PeerReply{false, 'S', Part(1, "E", {Row("2026-12-01 09:00:00", "완료", "9000", "0")})};
    });
    HistoryTab tab(context_, nullptr, clock_);
    tab.SearchPeriod();
    Wait(tab);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "wait cursor left on";

    clock_.Advance(1000);
    tab.SearchPeriod();
    // Running straight after the click shows the second search was started, not refused as one
    // still under way.
    EXPECT_TRUE(tab.search().Running()) << "the next 조회 was not taken";
    Wait(tab);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // After a hang-up the second search fails too, so only its start and the cursor are checked.
    if (ending.peerStays) {
        EXPECT_EQ(Searches(), 2u);
        EXPECT_EQ(tab.list().shownCount(), 1u);
        EXPECT_EQ(tab.pane()->statusLabel()->text(), QStringLiteral("1건을 조회했습니다."));
    }
}

PeerReply OtherService(const char* flag) {
    // A history part with no rows and the given flag, framed as another service's reply.
    PeerReply other{false, 'S', Part(1, flag, {})};
    other.type = protocol::frametype::kClients;
    return other;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SearchEndingTest,
    ::testing::Values(
        Ending{"LastPart",
               [] {
                   // An "E" part with no rows: an empty result still ends the search.
                   return PeerReply{false, 'S', Part(1, "E", {})};
               },
               true},
        Ending{"PartsThenLast",
               [] {
                   PeerReply first{false, 'S', Part(1, "C", {Row("2026-12-02 09:00:00", "완료", "0", "0")})};
                   first.then = {PeerReply{false, 'S', Part(2, "E", {})}};
                   return first;
               },
               true},
        Ending{"Refused",
               [] {
                   return PeerReply{false, 'X', ""};
               },
               true},
        Ending{"ServerMessage",
               [] {
                   return PeerReply{false, 'M', Cp949("잠시 후 다시 조회해 주세요.")};
               },
               true},
        Ending{"UnknownReply", [] { return OtherService("E"); }, true},
        Ending{"UnknownReplyAfterAPart",
               [] {
                   PeerReply first{false, 'S', Part(1, "C", {Row("2026-12-02 09:00:00", "완료", "0", "0")})};
                   first.then = {OtherService("E")};
                   return first;
               },
               true},
        Ending{"ConnectionLostBeforeTheReply", [] { return ScriptedPeer::HangUp(); }, false},
        Ending{"ConnectionLostBetweenParts",
               [] {
                   PeerReply first{false, 'S', Part(1, "C", {Row("2026-12-02 09:00:00", "완료", "0", "0")})};
                   first.then = {ScriptedPeer::HangUp()};
                   return first;
               },
               false}),
    [](const ::testing::TestParamInfo<Ending>& c) { return std::string(c.param.name); });

TEST_F(HistoryTabTest, TheLiveViewRepeatsTodayAndMarksAnOrderWhoseStateMoved) {
    // The live view repeats only a period that holds today, so the rows carry today's local date.
    const std::time_t now = std::time(nullptr);
    char today[32], earlier[32];
    std::strftime(today, sizeof today, "%Y-%m-%d 09:00:00", std::localtime(&now));
    std::strftime(earlier, sizeof earlier, "%Y-%m-%d 08:00:00", std::localtime(&now));
    int calls = 0;
    StartWith([&](std::size_t, const PeerRequest&) {
        // The first reply shows the 09:00 order as 접수; every later reply shows it as 배차.
        const char* state = calls++ == 0 ? "접수" : "배차";
        return PeerReply{false, 'S',
                         Part(1, "E",
                              {Row(today, state, "9000", "0"), Row(earlier, "완료", "0", "0"),
                               Row(earlier, state, "0", "0")})};
    });
    HistoryTab tab(context_, nullptr, clock_);
    tab.SearchPeriod();
    Wait(tab);
    // The user's row 1 must stay selected and show the same state after the repeat.
    tab.listControl()->setCurrentIndex(tab.listControl()->model()->index(1, 0));
    const QString selected = tab.listControl()->model()->index(1, 1).data().toString();

    tab.RepeatLiveSearch();
    EXPECT_EQ(Searches(), 1u) << "nothing happens while 자동 조회 is off";
    tab.pane()->liveBox()->setChecked(true);
    tab.RepeatLiveSearch();
    // The clock has not moved since the click, so the guard holds back the repeat.
    EXPECT_EQ(Searches(), 1u) << "never within a second of the user's click";
    clock_.Advance(1000);
    tab.RepeatLiveSearch();
    Wait(tab);
    ASSERT_EQ(Searches(), 2u);
    ASSERT_EQ(tab.search().changes().size(), 1u);
    EXPECT_EQ(tab.search().changes()[0].oldState, Cp949("접수"));
    EXPECT_EQ(tab.search().changes()[0].newState, Cp949("배차"));
    EXPECT_TRUE(tab.IsMarked(tab.search().changes()[0].storeRow));
    EXPECT_TRUE(tab.pane()->statusLabel()->text().contains(QStringLiteral("접수 → 배차")))
        << tab.pane()->statusLabel()->text().toStdString();
    EXPECT_EQ(tab.listControl()->currentIndex().row(), 1) << "the user's row stays selected";
    EXPECT_EQ(tab.listControl()->model()->index(1, 1).data().toString(), selected);

    // A period without today is not repeated.
    tab.pane()->SetPeriod({2020, 1, 1}, {2020, 1, 31});
    // SetPeriod alone sends nothing. The repeat then finds a period without today and sends
    // nothing either.
    tab.RepeatLiveSearch();
    EXPECT_EQ(Searches(), 2u);
}

TEST_F(HistoryTabTest, AMarkStaysWithItsOrderWhenASearchReordersTheRows) {
    const std::time_t now = std::time(nullptr);
    char at[4][32];
    for (int i = 0; i < 4; ++i) {
        const std::string format = "%Y-%m-%d 0" + std::to_string(i + 1) + ":00:00";
        std::strftime(at[i], sizeof at[i], format.c_str(), std::localtime(&now));
    }
    // The order at 01:00 moves from 접수 to 배차; the search after it puts another order in its row.
    StartWith([&](std::size_t index, const PeerRequest&) {
        switch (index) {
            case 0:
                return PeerReply{false, 'S',
                                 Part(1, "E",
                                      {Row(at[0], "접수", "0", "0"), Row(at[1], "완료", "0", "0"),
                                       Row(at[2], "완료", "0", "0")})};
            case 1:
                return PeerReply{false, 'S',
                                 Part(1, "E",
                                      {Row(at[0], "배차", "0", "0"), Row(at[1], "완료", "0", "0"),
                                       Row(at[2], "완료", "0", "0")})};
            default:
                return PeerReply{false, 'S',
                                 Part(1, "E",
                                      {Row(at[3], "접수", "0", "0"), Row(at[1], "완료", "0", "0"),
                                       Row(at[0], "배차", "0", "0")})};
        }
    });
    HistoryTab tab(context_, nullptr, clock_);
    // Collects the accepted times of the rows whose first cell has the mark colour.
    auto marked = [&] {
        std::set<std::string> out;
        auto* model = tab.listControl()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color() ==
                QColor::fromRgb(lists::ReportModel::kMarkRgb))
                out.insert(model->index(r, 0).data().toString().toStdString());
        return out;
    };
    tab.SearchPeriod();
    Wait(tab);
    tab.pane()->liveBox()->setChecked(true);
    clock_.Advance(1000);
    tab.RepeatLiveSearch();
    Wait(tab);
    ASSERT_EQ(tab.search().changes().size(), 1u);
    // At the repeat, store row 0 held the moved order. After the third search, store row 0 holds
    // the 04:00 order.
    EXPECT_EQ(tab.search().changes()[0].storeRow, 0u);
    EXPECT_EQ(marked(), std::set<std::string>{at[0]});

    clock_.Advance(1000);
    tab.SearchPeriod();
    Wait(tab);
    ASSERT_EQ(tab.list().shownCount(), 3u);
    EXPECT_EQ(marked(), std::set<std::string>{at[0]}) << "the mark follows the order, not row 0 of the store";

    // Advancing the clock by kMarkMs ends the marks without waiting.
    clock_.Advance(HistoryTab::kMarkMs);
    EXPECT_TRUE(marked().empty()) << "marks go after five seconds";
}

TEST_F(HistoryTabTest, AFailedRepeatKeepsTheListAndAClickDuringARepeatRunsRightAfterIt) {
    const std::time_t now = std::time(nullptr);
    char today[32];
    std::strftime(today, sizeof today, "%Y-%m-%d 09:00:00", std::localtime(&now));
    // Replies by index: the click's two rows, a failed repeat, a repeat with one row, and the
    // waiting click's single 완료 row.
    StartWith([&](std::size_t index, const PeerRequest&) {
        switch (index) {
            case 0:
                return PeerReply{
                    false, 'S',
                    Part(1, "E", {Row(today, "접수", "9000", "0"), Row(today, "배차", "0", "5000")})};
            case 1:
                return PeerReply{false, 'M', Cp949("잠시 후 다시 조회해 주세요.")};
            case 2:
                return PeerReply{false, 'S', Part(1, "E", {Row(today, "접수", "9000", "0")})};
            default:
                return PeerReply{false, 'S', Part(1, "E", {Row(today, "완료", "7000", "0")})};
        }
    });
    HistoryTab tab(context_, nullptr, clock_);
    // timeNow fixes the time the status quotes. After the failed repeat at 09:42:00, it still
    // names 09:41:07 from the last good search.
    tab.search().timeNow = [] { return QTime(9, 41, 7); };
    tab.SearchPeriod();
    Wait(tab);
    const QStringList counters = Counters(tab);
    ASSERT_EQ(counters[4], QStringLiteral("2 건"));

    tab.pane()->liveBox()->setChecked(true);
    tab.search().timeNow = [] { return QTime(9, 42, 0); };
    clock_.Advance(1000);
    tab.RepeatLiveSearch();
    Wait(tab);
    EXPECT_EQ(tab.list().shownCount(), 2u) << "a failed repeat keeps the last good list";
    EXPECT_EQ(Counters(tab), counters);
    EXPECT_EQ(
        tab.pane()->statusLabel()->text(),
        QStringLiteral("자동 조회하지 못했습니다: 잠시 후 다시 조회해 주세요. (목록은 09:41:07 기준입니다)"));

    // 조회 while a repeat is under way: it is said to wait, and it runs when the repeat is over.
    clock_.Advance(1000);
    // The repeat is request 2. The click made while it runs is held and goes out as the fourth
    // request when the repeat ends.
    tab.RepeatLiveSearch();
    ASSERT_TRUE(tab.search().Running());
    tab.SearchPeriod();
    EXPECT_TRUE(tab.search().ClickWaiting());
    EXPECT_EQ(tab.pane()->statusLabel()->text(), QStringLiteral("자동 조회가 끝나는 대로 조회합니다…"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Searches() == 4 && !tab.search().Running(); }))
        << "the waiting click was not sent after the repeat: " << Searches() << " searches";
    EXPECT_FALSE(tab.search().ClickWaiting());
    ASSERT_EQ(tab.list().shownCount(), 1u);
    // The row shown is from the click's reply, which came after the repeat's.
    EXPECT_EQ(tab.listControl()->model()->index(0, 1).data().toString(), QStringLiteral("완료"));
    EXPECT_EQ(tab.pane()->statusLabel()->text(), QStringLiteral("1건을 조회했습니다."));
}

TEST_F(HistoryTabTest, EveryControlHasANameAndTheCountersSayTheirFigures) {
    StartWith(Answer('S', Part(1, "E",
                               {Row("2026-12-01 09:00:00", "완료", "9000", "0"),
                                Row("2026-12-01 10:00:00", "완료", "3000", "1000")})));
    HistoryTab tab(context_, nullptr, clock_);
    // UnnamedControls lists the controls without an accessible name, and the list must be empty.
    EXPECT_EQ(testsupport::UnnamedControls(&tab), std::vector<std::string>());
    auto spoken = [&](int i) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(tab.pane()->counter(i));
        return a ? a->text(QAccessible::Name) : QString();
    };
    // Before any search, the name is the caption with a zero figure.
    EXPECT_EQ(spoken(0), QStringLiteral("현금 건수 0 건"));

    tab.SearchPeriod();
    Wait(tab);
    // Cash 9000 and 3000, card 1000: two rows but three payments.
    const QStringList expected = {QStringLiteral("현금 건수 2 건"), QStringLiteral("현금 금액 12,000 원"),
                                  QStringLiteral("카드 건수 1 건"), QStringLiteral("카드 금액 1,000 원"),
                                  QStringLiteral("합계 건수 3 건"), QStringLiteral("합계 금액 13,000 원")};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(spoken(i), expected[i]) << i;
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(tab.pane()->statusLabel());
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text(QAccessible::Name).contains(QStringLiteral("2건을 조회했습니다.")))
        << status->text(QAccessible::Name).toStdString();
}

TEST_F(HistoryTabTest, AHistoryThatDoesNotEndStopsAtTheLimitWithTheRowsSoFarAndTheTabGoesOn) {
    // Only the first request gets the endless reply; the next search gets one row.
    StartWith([](std::size_t index, const PeerRequest&) {
        if (index > 0)
            return PeerReply{false, 'S', Part(1, "E", {Row("2026-12-05 09:00:00", "완료", "100", "0")})};
        // Parts that keep saying more is to come, and then nothing: a peer that never ends the history.
        auto part = [](int n) {
            std::vector<std::vector<std::string>> rows;
            for (int i = 0; i < 3; ++i) {
                // Nine parts of three rows each, with distinct times, all flagged "C" and none
                // followed by an "E".
                const std::string at = "2026-12-01 0" + std::to_string(n) + ":0" + std::to_string(i) + ":00";
                rows.push_back(Row(at.c_str(), "완료", "1000", "0"));
            }
            return PeerReply{false, 'S', Part(n, "C", rows)};
        };
        PeerReply first = part(1);
        for (int n = 2; n <= 9; ++n) first.then.push_back(part(n));
        return first;
    });
    HistoryTab tab(context_, nullptr, clock_);
    // SetLimits gets 7 and 64 MiB. The search is expected to stop at 7 rows, partway through the
    // third part.
    tab.search().SetLimits({7, std::size_t{64} << 20});
    tab.SearchPeriod();
    Wait(tab);
    EXPECT_EQ(tab.list().shownCount(), 7u);
    // Seven rows of 1000 in cash.
    EXPECT_EQ(tab.pane()->counter(1)->text(), QStringLiteral("7,000 원"));
    EXPECT_EQ(tab.pane()->statusLabel()->text(),
              QStringLiteral("조회 결과가 너무 많아 처음 7건만 표시합니다. 기간을 줄여 다시 조회해 주세요."));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The endless reply no longer holds the connection: the next search goes out and comes back.
    clock_.Advance(1000);
    tab.SearchPeriod();
    Wait(tab);
    EXPECT_EQ(Searches(), 2u);
    ASSERT_EQ(tab.list().shownCount(), 1u);
    EXPECT_EQ(tab.pane()->statusLabel()->text(), QStringLiteral("1건을 조회했습니다."));
    // One login at the start, a second after the cut.
    EXPECT_EQ(peer_->Logins().size(), 2u) << "the cut connection is logged in again with the stored data";
    EXPECT_EQ(server_.PendingCount(), 0u) << "the cut request's packet is let go of";
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(HistoryTabTest, ExportSlipAndCopyOfARow) {
    StartWith(Answer('S', Part(1, "E", {Row("2026-12-01 09:00:00", "완료", "9000", "0")})));
    HistoryTab tab(context_, nullptr, clock_);
    tab.SearchPeriod();
    Wait(tab);

    // The box the export shows is answered No; only its text, which names the Excel file, is
    // checked.
    boxes_.answers = {core::BoxAnswer::No};
    tab.ExportList();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("Excel/카드_1000_demo_")))
        << boxes_.shown[0].text.toStdString();

    // Order slips go to a folder of their own; the user is told where, and that nothing opened it when
    // the desktop has no program for it.
    QStringList opened;
    bool opens = true;
    // openFile is replaced so that it records each path and returns opens, letting both outcomes
    // be tried.
    tab.openFile = [&](const QString& path) {
        opened << path;
        return opens;
    };
    tab.PrintSlip(0);
    ASSERT_EQ(opened.size(), 1);
    const QString slipFolder = QString::fromStdString(folder_.path()) + QStringLiteral("주문서/");
    EXPECT_TRUE(opened[0].startsWith(slipFolder + QStringLiteral("주문서_1000_demo_")))
        << opened[0].toStdString();
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".pdf")));
    ASSERT_EQ(boxes_.shown.size(), 2u);
    // When the opener succeeds, the box names the saved file.
    EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("주문서를 저장했습니다.\n") + opened[0]);
    opens = false;
    tab.PrintSlip(0);
    ASSERT_EQ(opened.size(), 2);
    ASSERT_EQ(boxes_.shown.size(), 3u);
    // When it fails, the box says no program was found and where the file is; the file exists
    // either way.
    EXPECT_EQ(boxes_.shown[2].text,
              QStringLiteral("파일을 열 프로그램을 찾지 못했습니다.\n파일은 %1 에 저장되어 있습니다.")
                  .arg(opened[1]));
    EXPECT_TRUE(QFile::exists(opened[1]));
    QFile pdf(opened[0]);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // /FontFile2 is the PDF key for an embedded TrueType font program.
    EXPECT_TRUE(bytes.contains("/FontFile2")) << "the Korean font is embedded";

    tab.CopyRow(0);
    // Eighteen fields: the row's columns in display form.
    EXPECT_EQ(QApplication::clipboard()->text().split(QLatin1Char('\t')).size(), 18);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("2026-12-01 09:00:00\t완료\t")));
}

// Five orders told apart by one text column each (the rest as in Row); every fee is 9000, so the digits
// "9000" stand only in the amount columns.
std::vector<std::vector<std::string>> SearchRows() {
    using namespace history_field;
    // A Row with one text column replaced.
    auto row = [](const char* at, const char* cash, const char* card, std::size_t column, const char* text) {
        auto r = Row(at, "완료", cash, card);
        r[column] = Cp949(text);
        return r;
    };
    // Cash at 09:00, 11:00 and 13:00, card at 10:00 and 13:00, and neither at 12:00: 3 cash and 2
    // card payments, 5 in all, 45,000.
    return {row("2026-12-01 09:00:00", "9000", "0", kDestination, "논현주민센터"),
            row("2026-12-01 10:00:00", "0", "9000", kDestination + 1, "서울특별시 강남구 논현동 1"),
            row("2026-12-01 11:00:00", "9000", "0", 14, "임꺽정"),  // 라이더명
            row("2026-12-01 12:00:00", "0", "0", 16, "파손 주의"),  // 메모
            row("2026-12-01 13:00:00", "9000", "9000", kDestination - 1, "대한인쇄")};
}

// Hangul comes from the input method one finished character at a time, as the user types it.
void TypeHangul(QWidget* into, const QString& text) {
    for (const QChar c : text) {
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(into, &commit);
    }
}

TEST_F(HistoryTabTest, TheSearchBoxShowsTheRowsHoldingTheTextInAnyTextColumnWithShownAndWholeCounters) {
    StartWith(Answer('S', Part(1, "E", SearchRows())));
    HistoryTab tab(context_, nullptr, clock_);
    tab.SearchPeriod();
    Wait(tab);
    const QStringList whole = {QStringLiteral("3 건"), QStringLiteral("27,000 원"),
                               QStringLiteral("2 건"), QStringLiteral("18,000 원"),
                               QStringLiteral("5 건"), QStringLiteral("45,000 원")};
    ASSERT_EQ(Counters(tab), whole);

    const struct {
        // The total counter counts the shown rows' payments over all payments. "인쇄" shows one row
        // whose cash and card make 2; "파손" shows a row paid by neither, so 0. "홍길" and "2026-12-01
        // 1" each show four rows paying 1 + 1 + 0 + 2.
        const char* typed;
        std::size_t shown;
        const char* total;  // the 합계 count
    } cases[] = {
        {"논현", 2, "2 / 5 건"},          // a destination and an address
        {"임꺽정", 1, "1 / 5 건"},        // a rider
        {"  파손 ", 1, "0 / 5 건"},       // a memo; blanks around the text do not count
        {"인쇄", 1, "2 / 5 건"},          // a company; both payments of the row count
        {"홍길", 4, "4 / 5 건"},          // part of a name
        {"2026-12-01 1", 4, "4 / 5 건"},  // the time of acceptance
        {"9000", 0, "0 / 5 건"},          // amounts are not searched
        {"없는 곳", 0, "0 / 5 건"},      {"\xF0\x9F\x93\xA6", 0, "0 / 5 건"},  // no CP949 form: in no row
        {"김민준", 5, "5 / 5 건"},  // every row: the counters still say a search is on
    };
    for (const auto& c : cases) {
        // ApplyNow filters at once, without the typing pause.
        tab.filter().Type(QString::fromUtf8(c.typed));
        tab.filter().ApplyNow();
        EXPECT_EQ(tab.list().shownCount(), c.shown) << c.typed;
        EXPECT_EQ(tab.pane()->counter(4)->text(), QString::fromUtf8(c.total)) << c.typed;
    }
    tab.filter().Type(QStringLiteral("논현"));
    tab.filter().ApplyNow();
    // With 논현, the shown rows are 09:00 (cash) and 10:00 (card); each counter shows the shown
    // figure over the whole.
    EXPECT_EQ(Counters(tab), (QStringList{QStringLiteral("1 / 3 건"), QStringLiteral("9,000 / 27,000 원"),
                                          QStringLiteral("1 / 2 건"), QStringLiteral("9,000 / 18,000 원"),
                                          QStringLiteral("2 / 5 건"), QStringLiteral("18,000 / 45,000 원")}));
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(tab.pane()->counter(5));
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("합계 금액 18,000 / 45,000 원"));
    // Row 0 is the 10:00 order, whose address holds 논현 and whose destination is unchanged; row 1
    // is the 09:00 order.
    EXPECT_EQ(tab.listControl()->model()->index(0, 8).data().toString(), QStringLiteral("교대역"))
        << "the shown rows keep the list's order, newest first";
    EXPECT_EQ(tab.listControl()->model()->index(1, 8).data().toString(), QStringLiteral("논현주민센터"));

    // A new search keeps the text: its rows come narrowed, the status line counts every row.
    clock_.Advance(1000);
    tab.SearchPeriod();
    Wait(tab);
    EXPECT_EQ(tab.list().shownCount(), 2u);
    EXPECT_EQ(tab.pane()->counter(4)->text(), QStringLiteral("2 / 5 건"));
    // The status counts all five rows received while the list shows two.
    EXPECT_EQ(tab.pane()->statusLabel()->text(), QStringLiteral("5건을 조회했습니다."));
}

TEST_F(HistoryTabTest, TypingSearchesAfterAPauseAndEscClearsAtOnce) {
    StartWith(Answer('S', Part(1, "E", SearchRows())));
    HistoryTab tab(context_, nullptr, clock_);
    tab.SearchPeriod();
    Wait(tab);
    QLineEdit* find = tab.pane()->findEdit();
    // Each syllable arrives as its own commit, as typing gives it.
    TypeHangul(find, QStringLiteral("임꺽"));
    EXPECT_EQ(tab.list().shownCount(), 5u) << "a million rows are not searched again at every key";
    EXPECT_TRUE(tab.filter().Pending());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return tab.list().shownCount() == 1; }))
        << "the typed text was not searched after the pause: " << tab.list().shownCount() << " rows";
    EXPECT_EQ(tab.pane()->counter(4)->text(), QStringLiteral("1 / 5 건"));

    // Esc clears the box and shows every row without the pause.
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_EQ(find->text(), QString());
    EXPECT_EQ(tab.list().shownCount(), 5u) << "Esc shows every row at once";
    EXPECT_FALSE(tab.filter().Pending());
    EXPECT_EQ(tab.pane()->counter(4)->text(), QStringLiteral("5 건"));

    // Enter does not wait for the pause.
    TypeHangul(find, QStringLiteral("파손"));
    // Return applies the pending text at once.
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(tab.list().shownCount(), 1u);
}

TEST_F(HistoryTabTest, TheLiveViewTellsOfAnOrderTheSearchBoxHoldsBack) {
    const std::time_t now = std::time(nullptr);
    char today[32];
    std::strftime(today, sizeof today, "%Y-%m-%d 09:00:00", std::localtime(&now));
    int calls = 0;
    StartWith([&](std::size_t, const PeerRequest&) {
        // Only the 09:00 order changes state between replies; the other row's destination holds
        // 논현.
        auto moving = Row(today, calls++ == 0 ? "접수" : "배차", "9000", "0");
        auto other = Row(today, "완료", "0", "9000");
        other[history_field::kDestination] = Cp949("논현주민센터");
        return PeerReply{false, 'S', Part(1, "E", {moving, other})};
    });
    HistoryTab tab(context_, nullptr, clock_);
    tab.SearchPeriod();
    Wait(tab);
    tab.filter().Type(QStringLiteral("논현"));
    tab.filter().ApplyNow();
    // The filter hides the moving order.
    ASSERT_EQ(tab.list().shownCount(), 1u);

    tab.pane()->liveBox()->setChecked(true);
    clock_.Advance(1000);
    tab.RepeatLiveSearch();
    Wait(tab);
    ASSERT_EQ(tab.search().changes().size(), 1u) << "the order held back moved on";
    EXPECT_EQ(tab.search().changes()[0].newState, Cp949("배차"));
    // The change is reported though its row stays hidden, and the counters read 1 of 2.
    EXPECT_EQ(tab.list().shownCount(), 1u) << "the box still holds it back";
    EXPECT_EQ(tab.pane()->counter(4)->text(), QStringLiteral("1 / 2 건"));
}

TEST_F(HistoryTabTest, F5SearchesAgainAndCtrlFGoesToTheSearchBoxAsTheirTooltipsSay) {
    StartWith(Answer('S', Part(1, "E", SearchRows())));
    // The tab in a window beside another page, as in the main window.
    QWidget window;
    // Another page in the same window, which holds focus while the tab is hidden.
    auto* otherPage = new QLineEdit(&window);
    auto* page = new HistoryTab(context_, &window, clock_);
    HistoryTab& tab = *page;
    // The keys are tried only once the window is active.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return window.isActiveWindow(); }))
        << "the window never became active";
    // While another page is shown the keys are that page's.
    tab.hide();
    otherPage->setFocus();
    // F5 and Ctrl+F sent to the other page must neither search nor move focus into the tab.
    QTest::keyClick(otherPage, Qt::Key_F5);
    QTest::keyClick(otherPage, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(tab.search().Running());
    EXPECT_EQ(QApplication::focusWidget(), otherPage);
    otherPage->hide();
    tab.show();
    tab.listControl()->setFocus();
    QTest::keyClick(tab.listControl(), Qt::Key_F5);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Searches() == 1 && !tab.search().Running(); }))
        << "F5 did not search: " << Searches() << " searches";
    EXPECT_EQ(tab.list().shownCount(), 5u);

    QTest::keyClick(tab.listControl(), Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F moves focus to the search box, where Hangul and Return then filter at once.
    EXPECT_EQ(QApplication::focusWidget(), tab.pane()->findEdit());
    TypeHangul(QApplication::focusWidget(), QStringLiteral("대한"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(tab.list().shownCount(), 1u);
    // F5 from the search box searches the period again and keeps the text.
    clock_.Advance(1000);
    // F5 from the search box searches again; the text stays, so the new rows arrive narrowed to
    // one.
    QTest::keyClick(tab.pane()->findEdit(), Qt::Key_F5);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Searches() == 2 && !tab.search().Running(); }))
        << "F5 in the search box did not search";
    EXPECT_EQ(tab.list().shownCount(), 1u);

    EXPECT_TRUE(tab.pane()->searchButton()->toolTip().contains(QStringLiteral("F5")));
    EXPECT_TRUE(tab.pane()->findEdit()->toolTip().contains(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(testsupport::UnnamedControls(&tab), std::vector<std::string>());
}

TEST_F(HistoryTabTest, DateAndTimeColumnsAreNeverElidedInTheFontInUse) {
    auto row = Row("2026-12-12 18:59:59", "접수", "9000", "0");
    // A reservation time gives the second date column some text to measure.
    row[history_field::kReservedAt] = "2026-12-12 22:00";
    StartWith(Answer('S', Part(1, "E", {row})));
    HistoryTab tab(context_, nullptr, clock_);
    tab.SearchPeriod();
    Wait(tab);
    HistoryListView* view = tab.listControl();
    // What the style leaves of a cell for its text: the grid line and a margin on each side come off.
    auto room = [&](int column) {
        // The room for text is the column width, less one pixel of grid line and the focus frame
        // margin plus one on each side.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        return view->columnWidth(column) - 1 - 2 * margin;
    };
    auto needs = [&](int column) {
        return view->fontMetrics().horizontalAdvance(view->model()->index(0, column).data().toString());
    };
    const int accepted = static_cast<int>(history_field::kAcceptedAt);
    const int reserved = static_cast<int>(history_field::kReservedAt);
    // At each of four pixel sizes, both date columns must hold their text and keep at least their
    // written widths, 120 and 100.
    for (int pixels : {8, 12, 16, 22}) {
        QFont font = view->font();
        font.setPixelSize(pixels);
        tab.setFont(font);
        for (int column : {accepted, reserved})
            EXPECT_GE(room(column), needs(column)) << pixels << " px, column " << column;
        EXPECT_GE(view->columnWidth(accepted), 120) << "the written width is the least";
        EXPECT_GE(view->columnWidth(reserved), 100);
    }
    // At 22 px, the accepted column is wider than 120 exactly when 120 would leave less than 12
    // pixels of room beyond its text.
    EXPECT_EQ(view->columnWidth(accepted) > 120, room(accepted) - 12 < needs(accepted))
        << "widened no more than the text needs";

    // Neither a drag nor a layout saved narrower cuts the text.
    view->horizontalHeader()->resizeSection(accepted, 40);
    // A drag to 40 does not bring the room below the text width.
    EXPECT_GE(room(accepted), needs(accepted));
    lists::ColumnLayout narrow = view->CurrentLayout();
    narrow.widths[reserved] = 30;
    // A saved layout giving the reservation column 30 is applied, yet its text still fits.
    view->ApplyLayout(narrow);
    EXPECT_GE(room(reserved), needs(reserved));
    // The other columns are the user's to narrow.
    view->horizontalHeader()->resizeSection(history_field::kDestination, 30);
    // Other columns take a width of 30 as given.
    EXPECT_EQ(view->columnWidth(history_field::kDestination), 30);
}

}  // namespace
}  // namespace history
