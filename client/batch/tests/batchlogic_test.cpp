// The file of orders without a server: CSV records and encodings, the .xlsx reader, the columns, what
// each row makes of its cells, the choice among places and the log of what was sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "batch/batchcolumns.h"
#include "batch/batchrow.h"
#include "batch/csvsheet.h"
#include "batch/ordersheet.h"
#include "batch/resultlog.h"
#include "clients/cliententry.h"
#include "core/basicdata.h"
#include "platform/cp949.h"
#include "xlsxwriter.h"

namespace batch {
namespace {

using clients::client_field::kDepartment;
using clients::client_field::kName;
using clients::client_field::kPhone1;
using clients::client_field::kPlaceCode;
using platform::Cp949;

// Each test gets its own directory named by process id and test name, so runs and tests do not
// share files.
std::filesystem::path TempFile(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("batch_logic_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return dir / name;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // it is read.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CsvSheet, RecordsAsSpreadsheetsSaveThem) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<std::string>> cells;
        std::vector<int> numbers;
    };
    // Each case gives a text, the cells ParseCsv should make of each record and their numbers: a
    // lone CR ends a record and an unterminated last line still counts, quotes keep commas,
    // doubled quotes and CRLF inside one cell, "z,," has three cells, and an empty line is a
    // record with one empty cell that only ReadCsvSheet drops.
    const std::vector<Case> cases = {
        {"CRLF lines", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"LF and CR lines, no end", "a,b\nc,d\re", {{"a", "b"}, {"c", "d"}, {"e"}}, {1, 2, 3}},
        {"comma, quote and line break in quotes",
         "\"x,y\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\nz,,\r\n",
         {{"x,y", "say \"hi\"", "two\r\nlines"}, {"z", "", ""}},
         {1, 2}},
        {"empty cells and lines", "a,\r\n\r\n,b\r\n", {{"a", ""}, {""}, {"", "b"}}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        const auto rows = ParseCsv(c.text);
        ASSERT_EQ(rows.size(), c.cells.size()) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].cells, c.cells[i]) << c.name << " record " << i;
            EXPECT_EQ(rows[i].number, c.numbers[i]) << c.name << " record " << i;
        }
    }
}

TEST(CsvSheet, EncodingIsDetectedAndBlankRowsAreLeftOut) {
    // The third line has only empty cells and the fourth none; both are blank, so only the one
    // data row, numbered 2, remains.
    const std::string utf8 = "도착지,물품명\r\n교대역,서류\r\n,\r\n\r\n";
    struct Case {
        std::string bytes;
        SheetEncoding encoding;
    };
    // Read as plain UTF-8, with the mark, and as CP949 bytes; the last case relies on those bytes
    // failing the UTF-8 check.
    for (const auto& c :
         {Case{utf8, SheetEncoding::Utf8}, Case{"\xEF\xBB\xBF" + utf8, SheetEncoding::Utf8WithBom},
          Case{Cp949(utf8), SheetEncoding::Cp949}}) {
        const OrderSheet sheet = ReadCsvSheet(c.bytes);
        EXPECT_EQ(sheet.encoding, c.encoding);
        EXPECT_EQ(sheet.headers, (std::vector<std::string>{"도착지", "물품명"}));
        ASSERT_EQ(sheet.rows.size(), 1u);
        EXPECT_EQ(sheet.rows[0].cells, (std::vector<std::string>{"교대역", "서류"}));
        EXPECT_EQ(sheet.rows[0].number, 2);
    }
    // Plain ASCII is read the same either way.
    EXPECT_EQ(DetectEncoding("a,b\r\n"), SheetEncoding::Utf8);
}

TEST(CsvSheet, ResultsGoBackInTheFileEncoding) {
    EXPECT_EQ(Encode("교대역", SheetEncoding::Cp949), Cp949("교대역"));
    EXPECT_EQ(Encode("교대역", SheetEncoding::Utf8), "교대역");
    // A character CP949 cannot hold is marked, not dropped.
    EXPECT_EQ(Encode("a😀b", SheetEncoding::Cp949), "a?b");
    // Only the cells with a comma or quote are quoted, and the quotes inside them are doubled.
    EXPECT_EQ(CsvLine({"a", "b,c", "say \"x\""}), "a,\"b,c\",\"say \"\"x\"\"\"\r\n");
}

TEST(XlsxSheet, FirstSheetIsReadThroughTheSpreadsheetReader) {
    const auto path = TempFile("orders.xlsx");
    // The empty row and the row of empty cells are blank and left out, but numbering keeps the
    // sheet's rows, so the last data row is 5. The date-like cell comes back as the text written.
    ASSERT_TRUE(batchtest::WriteXlsx(path.string(), {{"도착지", "전화번호", "예약일시"},
                                                     {"교대역 & 2번 출구", "", "46000.5"},
                                                     {},
                                                     {"", "", ""},
                                                     {"서초동", "0212345678", ""}}));
    const SheetReading reading = ReadOrderSheet(path.string());
    ASSERT_TRUE(reading.sheet) << reading.error;
    EXPECT_EQ(reading.sheet->headers, (std::vector<std::string>{"도착지", "전화번호", "예약일시"}));
    ASSERT_EQ(reading.sheet->rows.size(), 2u);
    EXPECT_EQ(reading.sheet->rows[0].number, 2);
    EXPECT_EQ(reading.sheet->rows[0].cells, (std::vector<std::string>{"교대역 & 2번 출구", "", "46000.5"}));
    EXPECT_EQ(reading.sheet->rows[1].number, 5);
    EXPECT_EQ(reading.sheet->rows[1].cells[0], "서초동");

    // Text kept in the cells themselves, plain or in runs, reads the same.
    const auto inlined = TempFile("inline.xlsx");
    ASSERT_TRUE(batchtest::WriteXlsx(inlined.string(), {{"도착지", "물품명"}, {"서초동", "서류| 봉투"}},
                                     batchtest::XlsxText::Inline));
    const SheetReading inlineReading = ReadOrderSheet(inlined.string());
    ASSERT_TRUE(inlineReading.sheet) << inlineReading.error;
    EXPECT_EQ(inlineReading.sheet->headers, (std::vector<std::string>{"도착지", "물품명"}));
    ASSERT_EQ(inlineReading.sheet->rows.size(), 1u);
    EXPECT_EQ(inlineReading.sheet->rows[0].cells, (std::vector<std::string>{"서초동", "서류 봉투"}));

    // A damaged archive is refused with a reason, not a crash.
    const auto broken = TempFile("broken.xlsx");
    // The reason checked is the spreadsheet reader's, so these bytes went down the .xlsx path
    // rather than to CSV.
    WriteFile(broken, "PK\x03\x04 not really a zip");
    const SheetReading bad = ReadOrderSheet(broken.string());
    EXPECT_FALSE(bad.sheet);
    EXPECT_NE(bad.error.find("엑셀 파일을 읽지 못했습니다"), std::string::npos);
}

TEST(BatchColumns, HeadersAreFoundByNameAndTheUnknownListed) {
    // Headers match after trimming; of two 도착지 headers the first is taken and the second listed as
    // unknown, as is 비고, while the empty header is neither. No 출발지 header maps Origin to -1.
    const ColumnMap map = MapColumns({" 물품명 ", "도착지", "비고", "도착지", "", "지불유형"});
    EXPECT_EQ(map[Column::GoodsName], 0);
    EXPECT_EQ(map[Column::Destination], 1);
    EXPECT_EQ(map[Column::Payment], 5);
    EXPECT_EQ(map[Column::Origin], -1);
    EXPECT_EQ(map.unknown, (std::vector<std::string>{"비고", "도착지"}));
    // Missing stays empty because 도착지 is there; without it the missing name is 도착지, even with 출발지
    // and 물품명 present.
    EXPECT_TRUE(map.missing.empty());

    EXPECT_EQ(MapColumns({"출발지", "물품명"}).missing, "도착지");
}

class BatchRowTest : public ::testing::Test {
  protected:
    BatchRowTest() {
        // Session fields are numbered from 1 here; snprintf keeps each value within its fixed-size
        // field.
        auto set = [this](int n, const std::string& v) {
            std::snprintf(session_.fields[n - 1], sizeof session_.fields[n - 1], "%s", v.c_str());
        };
        set(13, Cp949("카드"));
        set(15, "P100");
        set(20, Cp949("역삼동"));
        set(21, Cp949("역삼역"));
        // Selected indexes count entries in the order given here, so 다마스 is 1 and the session's 카드
        // is 1 though its code is 3.
        tables_.Set(core::BasicTable::RouteType, Table({{"1", "편도"}, {"2", "왕복"}}));
        tables_.Set(core::BasicTable::VehicleType, Table({{"18801", "오토바이"}, {"18802", "다마스"}}));
        tables_.Set(core::BasicTable::GoodsType, Table({{"1", "서류"}, {"2", "박스"}}));
        tables_.Set(core::BasicTable::PaymentType, Table({{"1", "현금"}, {"3", "카드"}}));
        // A header row of kHeaderNames in order, so each Column's cell sits at its own enum index,
        // which Make relies on.
        map_ = MapColumns(std::vector<std::string>(kHeaderNames.begin(), kHeaderNames.end()));
    }
    static std::unique_ptr<core::CodeTable> Table(
        const std::vector<std::pair<const char*, const char*>>& rows) {
        std::vector<core::CodeEntry> entries;
        for (const auto& [code, name] : rows) entries.push_back({0, code, Cp949(name), {code, Cp949(name)}});
        return std::make_unique<core::CodeTable>(std::move(entries));
    }
    // A row with the given cells by column, the others empty.
    BatchRow Make(const std::vector<std::pair<Column, std::string>>& cells) const {
        SheetRow row;
        row.number = 7;
        row.cells.assign(kColumnCount, "");
        for (const auto& [c, v] : cells) row.cells[static_cast<std::size_t>(c)] = v;
        return MakeRow(row, map_, session_, tables_, now_);
    }
    // A single search result with a code and name; every such place has the same town.
    static order::PoiRecord Place(const char* code, const char* name) {
        order::PoiRecord p;
        p.state = 0;
        p.fields[order::poi_field::kPlaceCode] = code;
        p.fields[order::poi_field::kDisplayName] = Cp949(name);
        p.fields[order::poi_field::kTown] = Cp949("서초동");
        return p;
    }

    SessionRecord session_{};
    core::BasicData tables_;
    ColumnMap map_;
    // Reservations before now_ are refused, as the 2020 case shows.
    std::time_t now_ = 1780000000;  // 2026-05-28
};

TEST_F(BatchRowTest, CellsFillTheFormOverTheSessionDefaults) {
    // Cells carry padding and an LF break to show trimming and line-break conversion.
    const BatchRow row = Make({{Column::Destination, " 교대역 "},
                               {Column::Company, "미래전자"},
                               {Column::Contact, "총무팀"},
                               {Column::Mobile, "010-2222-3333"},
                               {Column::Vehicle, "다마스"},
                               {Column::Goods, "박스"},
                               {Column::GoodsName, "계약서"},
                               {Column::Message, "1층\n경비실"},
                               {Column::Reservation, "2026/12/24 14:30"}});
    EXPECT_EQ(row.state, RowState::Searching);
    EXPECT_EQ(row.destination.text, Cp949("교대역"));
    // No 출발지 cell: the origin comes from the session, with the place code P100 set in field 15.
    EXPECT_EQ(row.origin.state, PlaceState::FromBase);
    EXPECT_EQ(row.form.origin[kPlaceCode], "P100");
    EXPECT_EQ(row.form.destination[kName], Cp949("미래전자"));
    EXPECT_EQ(row.form.destination[kDepartment], Cp949("총무팀"));
    EXPECT_EQ(row.form.destination[kPhone1], "010-2222-3333");  // no 전화번호: the 핸드폰 serves
    EXPECT_EQ(row.form.Selected(order::Row::Vehicle), 1);
    EXPECT_EQ(row.form.Selected(order::Row::Goods), 1);
    // No route cell leaves the route at index 0.
    EXPECT_EQ(row.form.Selected(order::Row::Route), 0);
    EXPECT_EQ(row.form.Selected(order::Row::Payment), 1);  // the session's 카드
    // An LF in a cell becomes CRLF in the form's message.
    EXPECT_EQ(row.form.message, Cp949("1층\r\n경비실"));
    // Slashes in the reservation are read and given back in the dash form.
    EXPECT_EQ(row.form.ReservationText(), "2026-12-24 14:30");
}

TEST_F(BatchRowTest, ACellThatCannotGoOutMakesTheRowAnErrorNamingIt) {
    struct Case {
        std::vector<std::pair<Column, std::string>> cells;
        RowState state;
        const char* reason;
    };
    // Each case needs only its fragment inside the row's reason: the column name and often the
    // cell text. An impossible day and a time already past are refused, an emoji CP949 cannot hold
    // and a control character name their columns, and an empty 도착지 is an error. The 기타사항 literal
    // is split because "\x01b" would be read as a single hex escape.
    const std::vector<Case> cases = {
        {{{Column::Destination, "교대역"}, {Column::Vehicle, "트럭"}}, RowState::Error, "차량종류 '트럭'"},
        {{{Column::Destination, "교대역"}, {Column::Payment, "외상"}}, RowState::Error, "지불유형 '외상'"},
        {{{Column::Destination, "교대역"}, {Column::Reservation, "내일 오후"}},
         RowState::Error,
         "예약일시 '내일 오후'"},
        {{{Column::Destination, "교대역"}, {Column::Reservation, "2026-02-30 10:00"}},
         RowState::Error,
         "예약일시"},
        {{{Column::Destination, "교대역"}, {Column::Reservation, "2020-01-01 10:00"}},
         RowState::Error,
         "이미 지난"},
        {{{Column::Destination, "교대역"}, {Column::GoodsName, "상자😀"}}, RowState::Error, "물품명: CP949"},
        {{{Column::Destination, "교대역"},
          {Column::Remarks,
           "a\x01"
           "b"}},
         RowState::Error,
         "기타사항: 쓸 수 없는"},
        {{{Column::Destination, ""}}, RowState::Error, "도착지: 비어"},
        {{{Column::Destination, "역"}}, RowState::Searching, ""},
    };
    for (const auto& c : cases) {
        const BatchRow row = Make(c.cells);
        EXPECT_EQ(row.state, c.state) << c.reason;
        // For the last case the fragment is empty, which find always locates, so only its state is
        // checked: a one-character 도착지 is still searched.
        EXPECT_NE(row.reason.find(c.reason), std::string::npos) << row.reason;
    }
    // A spreadsheet's date number is read as the date and time it stands for.
    EXPECT_EQ(
        Make({{Column::Destination, "교대역"}, {Column::Reservation, "46380.75"}}).form.ReservationText(),
        "2026-12-24 18:00");
}

TEST_F(BatchRowTest, OnePlaceOrTheOneNamedExactlyIsTakenElseTheUserChooses) {
    struct Case {
        const char* name;
        std::vector<order::PoiRecord> places;
        RowState state;
        const char* code;
    };
    // "One named exactly" takes P2 because its display name equals the searched text; two exact
    // names leave the choice to the user, as several inexact ones do.
    const std::vector<Case> cases = {
        {"one place", {Place("P1", "교대역 2번출구")}, RowState::Ready, "P1"},
        {"one named exactly", {Place("P1", "교대역 2번출구"), Place("P2", "교대역")}, RowState::Ready, "P2"},
        {"several", {Place("P1", "교대역 2번출구"), Place("P2", "교대역 3번출구")}, RowState::Choose, ""},
        {"two named exactly", {Place("P1", "교대역"), Place("P2", "교대역")}, RowState::Choose, ""},
        {"none", {}, RowState::NotFound, ""},
    };
    for (const auto& c : cases) {
        BatchRow row = Make({{Column::Destination, "교대역"}});
        TakeSearchResult(row, false, c.places);
        EXPECT_EQ(row.state, c.state) << c.name;
        EXPECT_EQ(row.form.destination[kPlaceCode], c.code) << c.name;
        // A row to choose reports how many candidates there are; choosing the second makes it
        // Ready with that place's code and a reason built by PlaceDescription.
        if (c.state == RowState::Choose) {
            EXPECT_NE(row.reason.find("2곳 중에서"), std::string::npos) << row.reason;
            ChoosePlace(row, false, c.places[1]);
            EXPECT_EQ(row.state, RowState::Ready) << c.name;
            EXPECT_EQ(row.form.destination[kPlaceCode], "P2") << c.name;
            EXPECT_EQ(row.reason, "도착지: " + PlaceDescription(c.places[1])) << c.name;
        }
    }
    // An error stays an error whatever the search finds.
    BatchRow bad = Make({{Column::Destination, "교대역"}, {Column::Vehicle, "트럭"}});
    TakeSearchResult(bad, false, {Place("P1", "교대역")});
    EXPECT_EQ(bad.state, RowState::Error);
}

TEST(BatchRowKeys, EqualRowsGetKeysOfTheirOwn) {
    const std::vector<std::string> keys =
        RowKeys({{2, {"교대역", "서류"}}, {3, {"교대역", "서류"}}, {4, {"서초동", "서류"}}});
    ASSERT_EQ(keys.size(), 3u);
    // Results logs already on disk know the rows by this form: the SHA-1 of the trimmed cells, each followed
    // by 0x1F, in lower-case hex, then the how-manieth.
    EXPECT_EQ(keys[0], "de56c293d2f1193a4db1cb4323e27a935cb0b245-1");
    EXPECT_EQ(keys[1], "de56c293d2f1193a4db1cb4323e27a935cb0b245-2");
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[0], keys[2]);
    // The same rows elsewhere in a file, their cells padded with blanks, are the same rows.
    const std::vector<std::string> again = RowKeys({{7, {"교대역", "서류"}}, {9, {" 교대역", "서류 "}}});
    // Row numbers do not enter the key, and equal rows are counted in file order, so the first and
    // second equal rows match keys[0] and keys[1] again.
    EXPECT_EQ(again[0], keys[0]);
    EXPECT_EQ(again[1], keys[1]);
}

TEST(ResultLog, ARowLeftAtSendingReadsAsToBeChecked) {
    const auto path = TempFile("orders.csv.접수기록").string();
    // Left over from an earlier run, the log would change what Load reads.
    std::filesystem::remove(path);
    {
        ResultLog log(path);
        ASSERT_TRUE(log.Append("k1", ResultLog::kSendingMark, "2"));
        ASSERT_TRUE(log.Append("k1", "접수됨", "주문번호 17"));
        ASSERT_TRUE(log.Append("k2", ResultLog::kSendingMark, "3"));
        ASSERT_TRUE(log.Append("k3", ResultLog::kSendingMark, "4"));
        // The not-sent line replaces k3's sending line, so k3 is not turned into a row to check.
        ASSERT_TRUE(log.Append("k3", ResultLog::kNotSentMark, ""));
    }
    // A crash in the middle of a line still leaves the key.
    std::ofstream(path, std::ios::app) << "k4";
    const auto results = ResultLog(path).Load();
    EXPECT_EQ(results.at("k1").state, "접수됨");
    EXPECT_EQ(results.at("k1").text, "주문번호 17");
    EXPECT_EQ(results.at("k2").state, "확인 필요");
    EXPECT_EQ(results.at("k3").state, ResultLog::kNotSentMark);
    EXPECT_EQ(results.at("k4").state, "확인 필요");
}

}  // namespace
}  // namespace batch
