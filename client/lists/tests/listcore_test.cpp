// The list machinery without a window: amounts, the row store, filter and sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "lists/formatamount.h"
#include "lists/reportlist.h"
#include "lists/rowsearch.h"
#include "platform/cp949.h"

namespace lists {
namespace {

using platform::Cp949;

// FormatAmount64 is checked on every case, including the int64 minimum, whose magnitude has no
// positive int64 value.
TEST(FormatAmount, GroupsOfThreeFromTheRightNeverAfterTheSign) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-12, "-12"},
        {-123, "-123"},
        {-1234, "-1,234"},
        {-100000, "-100,000"},
        {2147483647, "2,147,483,647"},
        {-2147483648LL, "-2,147,483,648"},
        {4294967296LL, "4,294,967,296"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FormatAmount64(value), text) << value;
        // Only values inside the int32 range are checked against the 32-bit FormatAmount, which
        // must give the same text.
        if (value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
            EXPECT_EQ(FormatAmount(static_cast<std::int32_t>(value)), text) << value;
        }
    }
}

// CellInteger stops at the first comma as atoi does ("1,200" gives 1), while NumericCellKey skips
// commas (1200). Both accept leading spaces and a plus sign, and clamp values too large for int32
// to its limits.
TEST(CellNumbers, ReadAsAtoiWithCommasRemovedForSortingAndHeldIn32Bits) {
    const struct {
        const char* text;
        std::int32_t integer;
        std::int32_t sortKey;
    } cases[] = {
        {"950", 950, 950},
        {"1,200", 1, 1200},
        {"  -1,234x", -1, -1234},
        {"abc", 0, 0},
        {"", 0, 0},
        {"+7", 7, 7},
        {"99999999999", 2147483647, 2147483647},
        {"-99999999999", -2147483647 - 1, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CellInteger(c.text), c.integer) << c.text;
        EXPECT_EQ(NumericCellKey(c.text), c.sortKey) << c.text;
    }
    EXPECT_DOUBLE_EQ(DecimalCellKey(" 127.0276"), 127.0276);
    EXPECT_DOUBLE_EQ(DecimalCellKey("동쪽"), 0);
}

// Every row here has fewer or more than three fields, so TakeWellFormedRows stops at once and each
// row goes through AppendNormalised, padded or cut to three cells. A row with no closing 0x01 is
// taken up to the end of the text.
TEST(RowStore, TakesOnlyRowsPresentWithMissingFieldsEmptyAndExtraFieldsDropped) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"two rows",
         "2\x01"
         "10\x02"
         "A\x01"
         "20\x02"
         "B\x01",
         {{"10", "A", ""}, {"20", "B", ""}}},
        {"no rows", "0\x01", {}},
        {"count not a number",
         "x\x01"
         "10\x02"
         "A\x01",
         {}},
        {"no count at all",
         "10\x02"
         "A",
         {}},
        {"count above the rows present",
         "3\x01"
         "10\x02"
         "A\x01",
         {{"10", "A", ""}}},
        {"count below the rows present",
         "1\x01"
         "1\x01"
         "2\x01",
         {{"1", "", ""}}},
        {"row without a separator",
         "1\x01"
         "10",
         {{"10", "", ""}}},
        {"extra fields",
         "1\x01"
         "a\x02"
         "b\x02"
         "c\x02"
         "d\x01",
         {{"a", "b", "c"}}},
        {"empty row in the middle",
         "3\x01"
         "a\x01\x01"
         "c\x01",
         {{"a", "", ""}, {"", "", ""}, {"c", "", ""}}},
    };
    for (const auto& c : cases) {
        RowStore store(3);
        EXPECT_EQ(store.AppendRowList(c.text), c.rows.size()) << c.name;
        ASSERT_EQ(store.size(), c.rows.size()) << c.name;
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            for (std::size_t f = 0; f < 3; ++f)
                EXPECT_EQ(store.Cell(r, f), c.rows[r][f]) << c.name << " " << r << f;
    }
    // Rows from several replies follow each other.
    RowStore store(2);
    store.AppendRowList(
        "1\x01"
        "a\x02"
        "b\x01");
    store.AppendRowList(
        "1\x01"
        "c\x02"
        "d\x01");
    ASSERT_EQ(store.size(), 2u);
    EXPECT_EQ(store.Cell(1, 1), "d");
}

// A list of three text columns plus a numeric and a decimal one, filtered on columns 0 and 1.
ListTraits TestTraits() {
    ListTraits t;
    for (const char* caption : {"회사명", "거래처명", "메모", "금액", "경도"})
        t.columns.push_back({2, "", caption, 80, 1, kAlignCentre, 0, 1});
    t.sortKinds = {SortKind::Text, SortKind::Text, SortKind::Text, SortKind::Integer, SortKind::Decimal};
    t.emphasised = {false, true, false, false, false};
    t.money = {false, false, false, true, false};
    // The filter searches column 1 and column 0, and with no click the list sorts column 1
    // descending.
    t.filterColumns = {1, 0};
    t.defaultSortColumn = 1;
    t.defaultAscending = false;
    return t;
}

// Collects one column's cells in the order shown, after the filter and sort.
std::vector<std::string> Column(const ReportList& list, std::size_t column) {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < list.shownCount(); ++r) out.emplace_back(list.Cell(r, column));
    return out;
}

TEST(ReportList, DefaultOrderHeaderClicksAndNumericColumns) {
    const ListTraits traits = TestTraits();
    ReportList list(traits);
    list.AppendRow({"c1", "b", "", "1,200", "127.5"});
    list.AppendRow({"c2", "a", "", "950", "37.1"});
    list.AppendRow({"c3", "c", "", "x", "127.05"});
    SortState sort;
    list.Rebuild(sort);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"c", "b", "a"})) << "default: 거래처명 descending";

    // The first click on a column sorts it ascending, and "x" has no digits, so its key 0 comes
    // first. A second click turns it to descending, which is direction 0.
    sort.Click(3);
    list.Rebuild(sort);
    EXPECT_EQ(Column(list, 3), (std::vector<std::string>{"x", "950", "1,200"})) << "no digits counts as 0";
    sort.Click(3);
    list.Rebuild(sort);
    EXPECT_EQ(sort.direction, 0);
    EXPECT_EQ(Column(list, 3), (std::vector<std::string>{"1,200", "950", "x"}));
    sort.Click(3);
    EXPECT_EQ(sort.direction, 1) << "a third click sorts ascending again";
    sort.Click(3);
    sort.Click(4);
    EXPECT_EQ(sort.direction, 1) << "another column always starts ascending";
    // Column 4 sorts by decimal value, so 37.1 comes before 127.05, which a byte-order sort would
    // put first.
    list.Rebuild(sort);
    EXPECT_EQ(Column(list, 4), (std::vector<std::string>{"37.1", "127.05", "127.5"}));
    // Shown through FormatAmount of the cell's atoi: a cell without digits shows 0.
    EXPECT_EQ(list.DisplayText(0, 3), "950");
    // After the column 4 sort, shown row 0 is store row 1, "950", and shown row 1 is store row 2,
    // "x", which shows as 0.
    EXPECT_EQ(list.StoreRow(1), 2u);
    EXPECT_EQ(list.DisplayText(1, 3), "0");
}

TEST(ReportList, EqualKeysKeepStoreOrderInBothDirections) {
    const ListTraits traits = TestTraits();
    ReportList list(traits);
    // Column 1 alternates between two texts and column 3 is "5" in every row, so every sort meets
    // long runs of equal keys. Each run must keep store order even when descending.
    for (int i = 0; i < 50; ++i) list.AppendRow({std::to_string(i), i % 2 ? "same" : "other", "", "5", ""});
    for (int direction : {1, 0})
        for (int column : {1, 3}) {
            SortState sort{column, direction};
            list.Rebuild(sort);
            for (std::size_t r = 1; r < list.shownCount(); ++r)
                if (list.Cell(r, column) == list.Cell(r - 1, column)) {
                    EXPECT_LT(list.StoreRow(r - 1), list.StoreRow(r)) << column << " " << direction;
                }
        }
}

TEST(ReportList, RowsThatArriveInOrderStayAsTheyCameAndStillSortTheOtherWay) {
    // Newest first with equal times, as a history arrives.
    const ListTraits traits = TestTraits();
    ReportList list(traits);
    const std::vector<std::string> times = {"2026-12-13 10:00", "2026-12-13 09:00", "2026-12-13 09:00",
                                            "2026-12-12 18:00", "2026-12-12 18:00", "2026-12-01 08:00"};
    for (const auto& t : times) list.AppendRow({"", t, "", "", ""});
    // The times already descend, so a descending sort keeps arrival order exactly.
    list.Rebuild(SortState{1, 0});
    for (std::size_t r = 0; r < times.size(); ++r) EXPECT_EQ(list.StoreRow(r), r);
    list.Rebuild(SortState{1, 1});
    // Ascending reverses the distinct times, but the equal pairs, rows 3 and 4 and rows 1 and 2,
    // stay in store order rather than being reversed.
    const std::vector<std::size_t> ascending = {5, 3, 4, 1, 2, 0};  // equal times keep their order
    for (std::size_t r = 0; r < times.size(); ++r) EXPECT_EQ(list.StoreRow(r), ascending[r]) << r;
}

TEST(ReportList, TextSortIsByteOrderOfCp949EvenPastLongSharedPrefixes) {
    const ListTraits traits = TestTraits();
    // Stems shared by some texts, and stems that begin every text (a year in front of every date), with
    // texts that are no more than the shared part; trailing NULs are not the end of a text.
    const std::vector<std::vector<std::string>> stemSets = {
        {Cp949("서울특별시 강남구 역삼동 "), Cp949("서울특별시 강남구 "), "", "abc"},
        {"2026-0", "2026-1", "2026-", "2026-12-31 23:5"},
    };
    for (const auto& stems : stemSets) {
        ReportList list(traits);
        // A fixed seed gives the same 1200 texts on every run.
        std::mt19937 rng(11);
        std::vector<std::string> texts;
        for (int i = 0; i < 1200; ++i) {
            std::string t = stems[rng() % stems.size()];
            for (int n = static_cast<int>(rng() % 4); n > 0; --n)
                t += Cp949(i % 3 ? "가" : "나") + std::string(1, 'a' + rng() % 3);
            // A trailing NUL makes a text longer than the same text without it, so it must sort
            // after it rather than compare equal.
            if (i % 17 == 0) t.push_back('\0');
            texts.push_back(t);
            list.AppendRow({"", t, "", "", ""});
        }
        for (int direction : {1, 0}) {
            list.Rebuild(SortState{1, direction});
            std::vector<std::size_t> expected(texts.size());
            for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
            // std::string compares char_traits<char> elements as unsigned bytes, which is the
            // CP949 byte order the list must match.
            std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
                return direction == 1 ? texts[a] < texts[b] : texts[b] < texts[a];
            });
            for (std::size_t r = 0; r < expected.size(); ++r)
                ASSERT_EQ(list.StoreRow(r), expected[r]) << stems[0] << " " << direction << " " << r;
        }
    }
}

TEST(ReportList, FilterMatchesCompanyOrClientNameOnCharacterBoundaries) {
    const ListTraits traits = TestTraits();
    ReportList list(traits);
    // "가나" is B0 A1 B3 AA: its bytes A1 B3 are neither a character of their own nor "나".
    list.AppendRow({Cp949("퀵상사"), Cp949("가나"), "", "", ""});
    list.AppendRow({Cp949("역삼물류"), Cp949("본사"), "", "", ""});
    list.AppendRow({"ABC", Cp949("나라"), "", "", ""});
    const struct {
        std::string filter;
        std::size_t shown;
    } cases[] = {
        {"", 3},
        {Cp949("나"), 2},              // "가나" and "나라"
        {Cp949("물류"), 1},            // by company name
        {std::string("\xA1\xB3"), 0},  // spans two characters of "가나"
        {Cp949("없음"), 0},
        {"abc", 0},  // case-sensitive
    };
    for (const auto& c : cases) {
        list.SetFilter(c.filter);
        list.Rebuild(SortState{});
        EXPECT_EQ(list.shownCount(), c.shown) << platform::Cp949ToUtf8(c.filter);
    }
    // A single-byte letter in front does not shift the character boundaries, so "나" is still
    // found.
    EXPECT_TRUE(ContainsCp949("a" + Cp949("가나"), Cp949("나")));
    // 0xA1 is the second byte of 가, not the start of a character, so it is not a match.
    EXPECT_FALSE(ContainsCp949(Cp949("가나"), "\xA1"));
}

// The one-pass search over the whole store against the cell-by-cell rule, on rows made to trip it: Korean
// and Latin texts whose bytes recur across cell and row edges, matches that begin on a trail byte, texts
// that span two cells, in searched and unsearched columns; then the filtered rows in every sort order
// against a sort of those rows alone.
TEST(ReportList, FilterOverTheWholeStoreAgreesWithTheCellRuleInEverySortOrder) {
    const ListTraits traits = TestTraits();
    ReportList list(traits);
    std::mt19937 rng(18);
    const std::string pieces[] = {Cp949("가"), Cp949("나"), Cp949("가나"), Cp949("역삼"),
                                  "a",         "b",         "\xA1",        "1"};
    auto text = [&] {
        std::string t;
        for (std::size_t n = rng() % 5; n > 0; --n) t += pieces[rng() % std::size(pieces)];
        return t;
    };
    // Cells join up to four random pieces and may be empty, so the needles meet edges between
    // cells and between rows.
    for (int r = 0; r < 400; ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < 5; ++c) cells.push_back(text());
        list.AppendRow({cells[0], cells[1], cells[2], cells[3], cells[4]});
    }
    // No cell holds 0x02, so the cell rule finds no row for "\x02" or "b\x02". The one-pass search
    // must not find them across a cell edge either.
    std::vector<std::string> needles = {Cp949("나"),
                                        "\xA1\xB3",
                                        Cp949("가나가"),
                                        "a",
                                        "ab",
                                        "\xA1"
                                        "1",
                                        "1",
                                        "\x02",
                                        "b\x02",
                                        Cp949("역삼역"),
                                        "zz"};
    for (int n = 0; n < 30; ++n) needles.push_back(text());
    // {-1, 1} stands for no clicked column, which the expected order treats as column 1
    // descending, the list's default.
    const SortState sorts[] = {{-1, 1}, {0, 1}, {0, 0}, {2, 1}, {3, 0}};
    for (const SortState& sort : sorts)
        for (const std::string& needle : needles) {
            const RowStore& store = list.store();
            std::vector<std::uint32_t> expected;
            for (std::uint32_t row = 0; row < store.size(); ++row)
                if (ContainsCp949(store.Cell(row, 0), needle) || ContainsCp949(store.Cell(row, 1), needle))
                    expected.push_back(row);
            const std::size_t column = sort.column < 0 ? 1 : static_cast<std::size_t>(sort.column);
            const bool ascending = sort.column < 0 ? false : sort.direction == 1;
            // The expected order is a stable sort of the matching rows alone: column 3 by
            // NumericCellKey, the others by bytes.
            std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
                if (column == 3) {
                    const auto ka = NumericCellKey(store.Cell(a, 3)), kb = NumericCellKey(store.Cell(b, 3));
                    return ascending ? ka < kb : kb < ka;
                }
                return ascending ? store.Cell(a, column) < store.Cell(b, column)
                                 : store.Cell(b, column) < store.Cell(a, column);
            });
            list.SetFilter(needle);
            list.Rebuild(sort);
            std::vector<std::uint32_t> shown;
            for (std::size_t r = 0; r < list.shownCount(); ++r)
                shown.push_back(static_cast<std::uint32_t>(list.StoreRow(r)));
            ASSERT_EQ(shown, expected) << "filter " << platform::Cp949ToUtf8(needle) << ", sort column "
                                       << sort.column << " direction " << sort.direction;
            // The same rows when the search is split among threads.
            std::vector<std::uint8_t> whole, split;
            const std::vector<bool> searched = {true, true, false, false, false};
            FindRowsHolding(list.store(), needle, searched, whole);
            // A limit of 37 rows a thread splits the 400 rows into several pieces, while the
            // default limit searches them in one. Both must mark the same rows.
            FindRowsHolding(list.store(), needle, searched, split, 37);
            ASSERT_EQ(split, whole) << platform::Cp949ToUtf8(needle);
        }
    // After rows are added the order is worked out again.
    list.SetFilter("a");
    list.Rebuild(SortState{0, 1});
    const std::size_t before = list.shownCount();
    // The new row holds "a" in column 0, so it must appear after the next Rebuild.
    list.AppendRow({"a", "", "", "", ""});
    list.Rebuild(SortState{0, 1});
    EXPECT_EQ(list.shownCount(), before + 1);
}

TEST(ReportList, EmptyReplyShowsNoRowsAndTheRebuildHookSeesEveryRebuild) {
    const ListTraits traits = TestTraits();
    ReportList list(traits);
    int rebuilt = 0;
    std::size_t seenRows = 99;
    // The hook runs on each Rebuild and sees the list as just rebuilt.
    list.SetRebuildHook([&](const ReportList& l) {
        ++rebuilt;
        seenRows = l.shownCount();
    });
    // A reply with a count of 0 adds no rows, and the rebuild still calls the hook.
    list.AppendRowList("0\x01");
    list.Rebuild(SortState{});
    EXPECT_EQ(list.shownCount(), 0u);
    EXPECT_EQ(seenRows, 0u);
    list.AppendRowList(
        "1\x01"
        "a\x01");
    list.Rebuild(SortState{});
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(seenRows, 1u);
    list.Clear();
    EXPECT_EQ(list.shownCount(), 0u);
    EXPECT_EQ(list.store().size(), 0u);
}

}  // namespace
}  // namespace lists
