/*
 * Checks how a reply's row text becomes a code table, in a format of a count ended by 0x01
 * followed by rows whose fields are split by 0x02 and which each end with 0x01. The cases pin down
 * how bad counts and short rows are tolerated, ordering by the numeric value of the code, how a
 * code string reads as a 64-bit number, and what an unloaded basic-data table returns.
 */
#include <gtest/gtest.h>

#include "core/basicdata.h"
#include "core/codetable.h"
#include "platform/cp949.h"
#include "protocol/rowlist.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Runs the text through ParseRowList and then ParseCodeTable, and checks that every entry has id
// -1 and that its first two fields match its code and name. Only those two columns are returned
// for comparison.
Rows CodeRows(const std::string& text) {
    const core::CodeTable table = core::ParseCodeTable(protocol::ParseRowList(text));
    Rows out;
    for (const auto& e : table) {
        EXPECT_EQ(e.id, -1);
        EXPECT_EQ(e.fields.at(0), e.code);
        EXPECT_EQ(e.fields.at(1), e.name);
        out.push_back({e.code, e.name});
    }
    return out;
}

struct RowCase {
    const char* name;
    std::string text;
    Rows expected;
};

// The client's records: only the rows present, and a field a row lacks is empty (never a copy of the
// field before it, never an invented row).
TEST(ReplyRows, ClientRecordsHoldOnlyWhatTheReplyHas) {
    // Encoded as CP949 these are multibyte, and the last case checks that their bytes pass through
    // unchanged rather than converted.
    const std::string ga = platform::Cp949("가");
    const std::string na = platform::Cp949("나");
    const RowCase cases[] = {
        {"two rows",
         "2\x01"
         "10\x02"
         "A\x01"
         "20\x02"
         "B\x01",
         {{"10", "A"}, {"20", "B"}}},
        {"zero count", "0\x01", {}},
        {"non-numeric count", "x\x01", {}},
        {"negative count",
         "-1\x01"
         "10\x02"
         "A\x01",
         {}},
        {"empty text", "", {}},
        {"count above rows present",
         "3\x01"
         "10\x02"
         "A\x01",
         {{"10", "A"}}},
        {"row without its second field",
         "1\x01"
         "10\x01",
         {{"10", ""}}},
        {"row ending with the field separator",
         "1\x01"
         "10\x02\x01",
         {{"10", ""}}},
        {"last row without its terminator",
         "2\x01"
         "10\x02"
         "A\x01"
         "20\x02"
         "B",
         {{"10", "A"}, {"20", "B"}}},
        {"count below rows present",
         "1\x01"
         "10\x02"
         "A\x01"
         "20\x02"
         "B\x01",
         {{"10", "A"}}},
        {"CP949 texts kept as bytes",
         "1\x01"
         "5\x02" +
             ga + na + "\x01",
         {{"5", ga + na}}},
    };
    // The case name is streamed into each failure, so a failing row names itself.
    for (const auto& c : cases) EXPECT_EQ(CodeRows(c.text), c.expected) << c.name;
}

// As text, "100" would sort before "20" and "3"; sorting by value gives 3, 20, 100, as the
// expected rows show.
TEST(CodeTable, SortsByTheNumericValueOfTheCode) {
    EXPECT_EQ(CodeRows("3\x01"
                       "20\x02"
                       "B\x01"
                       "3\x02"
                       "C\x01"
                       "100\x02"
                       "A\x01"),
              (Rows{{"3", "C"}, {"20", "B"}, {"100", "A"}}));
    // Beyond 32 bits, and signs and blanks as a decimal conversion reads them.
    EXPECT_EQ(CodeRows("4\x01"
                       "9999999999\x02"
                       "big\x01"
                       "4294967297\x02"
                       "mid\x01"
                       "-5\x02"
                       "neg\x01"
                       " 7\x02"
                       "blank\x01"),
              (Rows{{"-5", "neg"}, {" 7", "blank"}, {"4294967297", "mid"}, {"9999999999", "big"}}));
}

// Reading stops at the first non-digit ("12ab" gives 12), and no digits give 0. A text that
// overflows saturates at INT64_MAX or INT64_MIN instead of wrapping.
TEST(CodeTable, CodeNumberReadsLikeADecimalConversion) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"18804", 18804},
        {"+12", 12},
        {"-3", -3},
        {"12ab", 12},
        {"ab", 0},
        {"", 0},
        {"99999999999999999999", INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(core::CodeNumber(text), value) << text;
}

// An unloaded table answers empty and finds nothing rather than failing. The Bank request text
// leaves out the key, while the GoodsType one starts with it.
TEST(BasicData, AnUnloadedTableReadsAsEmpty) {
    core::BasicData data;
    EXPECT_FALSE(data.IsLoaded(core::BasicTable::Bank));
    EXPECT_TRUE(data.BankTable().empty());
    EXPECT_EQ(data.PaymentTypeTable().FindName("x"), nullptr);
    EXPECT_EQ(core::BasicData::RequestText(core::BasicTable::Bank, "K1"), "G\x01\x01");
    EXPECT_EQ(core::BasicData::RequestText(core::BasicTable::GoodsType, "K1"),
              "K1\x01"
              "187\x01");
}

}  // namespace
