/*
 * Runs ParseRowList over a table of texts and compares every row, padded to two fields, with the
 * expected rows. Also checks field access past a row and a build-then-parse round trip.
 */
#include "protocol/rowlist.h"

#include <gtest/gtest.h>

using namespace protocol;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// Collects every row, each one padded with empty strings up to minFields.
Rows All(const RowList& list, std::size_t minFields) {
    Rows out;
    for (std::size_t r = 0; r < list.size(); ++r) out.push_back(list.row(r, minFields));
    return out;
}

}  // namespace

// The cases cover counts that are zero, negative, missing, non-numeric or beyond 64 bits; fewer or
// more rows than counted; and rows with missing, empty or extra fields.
TEST(RowList, Cases) {
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
    } cases[] = {
        {"two rows",
         "2\x01"
         "10\x02"
         "A\x01"
         "20\x02"
         "B\x01",
         {{"10", "A"}, {"20", "B"}}},
        {"zero count", "0\x01", {}},
        {"non-numeric count",
         "x\x01"
         "10\x02"
         "A\x01",
         {}},
        {"negative count",
         "-3\x01"
         "10\x02"
         "A\x01",
         {}},
        {"no separator after count", "2", {}},
        {"empty", "", {}},
        // A count larger than the rows present gives only the rows present.
        {"count beyond rows",
         "3\x01"
         "10\x02"
         "A\x01",
         {{"10", "A"}}},
        {"huge count",
         "2147483647\x01"
         "1\x02"
         "a\x01",
         {{"1", "a"}}},
        {"count beyond 64 bits",
         "99999999999999999999999\x01"
         "1\x02"
         "a\x01",
         {{"1", "a"}}},
        {"negative count beyond 64 bits",
         "-99999999999999999999999\x01"
         "1\x02"
         "a\x01",
         {}},
        // A row whose fields run out reads the missing ones as empty.
        {"short row",
         "1\x01"
         "10\x01",
         {{"10", ""}}},
        {"row ending with separator",
         "1\x01"
         "10\x02\x01",
         {{"10", ""}}},
        {"last row without 0x01",
         "2\x01"
         "1\x02"
         "a\x01"
         "2\x02"
         "b",
         {{"1", "a"}, {"2", "b"}}},
        {"fewer rows wanted than present",
         "1\x01"
         "1\x02"
         "a\x01"
         "2\x02"
         "b\x01",
         {{"1", "a"}}},
        {"empty row inside",
         "2\x01\x01"
         "3\x02"
         "c\x01",
         {{"", ""}, {"3", "c"}}},
        {"extra fields kept",
         "1\x01"
         "1\x02"
         "a\x02"
         "z\x01",
         {{"1", "a", "z"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // minFields 2 pads short rows, which is why "short row" and "empty row inside" expect two
        // fields.
        EXPECT_EQ(All(ParseRowList(c.text), 2), c.rows);
    }
}

TEST(RowList, FieldAccessBeyondRowIsEmpty) {
    RowList list = ParseRowList(
        "1\x01"
        "a\x02"
        "b\x01");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.fieldCount(0), 2u);
    EXPECT_EQ(list.field(0, 1), "b");
    // Field 7 lies past the row's two fields, so it reads as empty.
    EXPECT_EQ(list.field(0, 7), "");
}

TEST(RowList, BuildThenParseRoundTrips) {
    // The second row ends in an empty field and the third begins with one. Both survive because
    // AppendRow writes a separator between every pair of fields.
    Rows rows = {{"148", "현금"}, {"3", ""}, {"", "x", "y"}};
    std::string text = BuildRowList(rows);
    EXPECT_EQ(text.substr(0, 2), "3\x01");
    // minFields 0 adds no padding, so the rows must come back exactly as built.
    EXPECT_EQ(All(ParseRowList(text), 0), rows);
}
