// The history's figures without a window: periods, the click guard, totals and counters.
#include <gtest/gtest.h>

#include <limits>

#include "core/sessionfields.h"
#include "history/historylist.h"
#include "history/orderslip.h"
#include "platform/cp949.h"

namespace history {
namespace {

// Noon keeps the date unchanged if summer time shifts the clock by an hour; tm_isdst -1 leaves the
// choice to mktime.
std::time_t LocalNoon(int y, int m, int d) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = m - 1, tm.tm_mday = d, tm.tm_hour = 12, tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(Periods, MonthEdgesLeapYearsJanuaryAndDecember) {
    // Item 0 is today alone, item 1 the day before alone, item 2 from seven days before through
    // today, item 3 the whole previous month and item 4 the whole current month.
    const struct {
        Day now;
        int item;
        Day from, to;
    } cases[] = {
        {{2026, 3, 15}, 0, {2026, 3, 15}, {2026, 3, 15}},
        {{2026, 3, 1}, 1, {2026, 2, 28}, {2026, 2, 28}},
        {{2026, 3, 3}, 2, {2026, 2, 24}, {2026, 3, 3}},
        {{2026, 1, 20}, 3, {2025, 12, 1}, {2025, 12, 31}},  // 지난달 in January
        {{2024, 3, 10}, 3, {2024, 2, 1}, {2024, 2, 29}},    // a leap February
        {{2024, 2, 10}, 4, {2024, 2, 1}, {2024, 2, 29}},    // 이번달 in a leap February
        {{2025, 2, 10}, 4, {2025, 2, 1}, {2025, 2, 28}},
        {{2026, 12, 5}, 4, {2026, 12, 1}, {2026, 12, 31}},  // 이번달 in December
        {{2026, 12, 5}, 3, {2026, 11, 1}, {2026, 11, 30}},
    };
    for (const auto& c : cases) {
        const auto [from, to] = PeriodDays(c.item, LocalNoon(c.now.year, c.now.month, c.now.day));
        EXPECT_EQ(from, c.from) << c.item << " " << c.now.month;
        EXPECT_EQ(to, c.to) << c.item << " " << c.now.month;
    }
    // The request form is a two-digit year, then month and day.
    EXPECT_EQ((Day{2026, 3, 5}).RequestText(), "260305");
}

TEST(ClickGuard, ASecondClickWithinASecondIsIgnoredEvenAcrossTheTickWrap) {
    // The tick starts 256 ms before the 32-bit counter wraps, so the 999 ms step crosses the wrap.
    platform::ManualClock clock(0xFFFFFF00u);
    ClickGuard guard(clock);
    EXPECT_TRUE(guard.Accept());
    clock.Advance(999);
    EXPECT_FALSE(guard.WouldAccept());
    EXPECT_FALSE(guard.Accept());
    // 999 + 1 is exactly 1000 ms after the accepted click, and that is enough to accept again.
    clock.Advance(1);
    EXPECT_TRUE(guard.Accept()) << "1000 ms after the last accepted click, past the wrap";
    EXPECT_FALSE(guard.Accept());
}

TEST(Totals, CashAndCardAreCountedApartAndSummedIn64Bits) {
    const lists::ListTraits& traits = HistoryTraits();
    // The counters are cash count and amount, card count and amount, then totals. A nonzero cell
    // counts for its payment, so one row with both counts twice in the total, while "" and "x"
    // count as nothing. Three times 2,000,000,000 gives 6,000,000,000, past 32 bits.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> rows;  // 현금, 카드
        std::array<std::string, 6> counters;
    } cases[] = {
        {"no rows", {}, {"0 건", "0 원", "0 건", "0 원", "0 건", "0 원"}},
        {"cash only", {{"1234567", "0"}}, {"1 건", "1,234,567 원", "0 건", "0 원", "1 건", "1,234,567 원"}},
        {"card only",
         {{"0", "9000"}, {"0", "500"}},
         {"0 건", "0 원", "2 건", "9,500 원", "2 건", "9,500 원"}},
        {"both in one row", {{"100", "200"}}, {"1 건", "100 원", "1 건", "200 원", "2 건", "300 원"}},
        {"neither", {{"0", "0"}, {"", "x"}}, {"0 건", "0 원", "0 건", "0 원", "0 건", "0 원"}},
        {"beyond 32 bits",
         {{"2000000000", "0"}, {"2000000000", "2000000000"}},
         {"2 건", "4,000,000,000 원", "1 건", "2,000,000,000 원", "3 건", "6,000,000,000 원"}},
    };
    for (const auto& c : cases) {
        lists::ReportList list(traits);
        for (const auto& [cash, card] : c.rows) {
            // Eighteen empty cells, with cash in column 11 and card in column 12.
            std::vector<std::string_view> cells(18, "");
            cells[11] = cash;
            cells[12] = card;
            list.AppendRow(cells);
        }
        list.Rebuild(lists::SortState{});
        EXPECT_EQ(Totals::Of(list).CounterTexts(), c.counters) << c.name;
    }
}

TEST(HistoryList, ColumnsSortAndShowAsWritten) {
    const lists::ListTraits& t = HistoryTraits();
    ASSERT_EQ(t.columns.size(), 18u);
    EXPECT_STREQ(t.columns[10].caption, "탁송료");
    EXPECT_EQ(t.columns[12].alignment, lists::kAlignRight);
    EXPECT_EQ(t.columns[0].width, 120);
    lists::ReportList list(t);
    for (const char* fee : {"12000", "950", "1200"}) {
        std::vector<std::string_view> cells(18, "");
        cells[0] = fee == std::string("950") ? "2026-12-03 10:00:00" : "2026-12-01 10:00:00";
        cells[10] = fee;
        list.AppendRow(cells);
    }
    list.Rebuild(lists::SortState{});
    EXPECT_EQ(list.Cell(0, 10), "950") << "newest first";
    // Sorting column 10 ascending by number puts 12000 last; a text sort would put it before 950.
    list.Rebuild(lists::SortState{10, 1});
    EXPECT_EQ(list.Cell(2, 10), "12000") << "탁송료 sorts as a number";
    EXPECT_EQ(list.DisplayText(2, 10), "12,000");
    EXPECT_TRUE(list.Emphasised(11));
    EXPECT_FALSE(list.Emphasised(10));

    SessionRecord s{};
    core::SetSessionField(s, 1, "K1");
    core::SetSessionField(s, 2, "1000");
    core::SetSessionField(s, 3, "C1");
    // Session fields 1, 2 and 3, then the two days, each followed by \x01.
    EXPECT_EQ(HistoryRequest(s, {2026, 12, 1}, {2026, 12, 12}),
              "K1\x01"
              "1000\x01"
              "C1\x01"
              "261201\x01"
              "261212\x01");
}

}  // namespace
}  // namespace history
