// Column layouts in "Control.ini" and the CSV files, without a window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lists/columnlayout.h"
#include "lists/csvwriter.h"
#include "platform/cp949.h"
#include "platform/profile.h"
#include "platform/settingcodec.h"

namespace lists {
namespace {

namespace fs = std::filesystem;

// Makes a fresh folder under the system temp directory and removes it, with everything in it, when
// the object goes. path() ends in a slash, so a file name can be appended directly.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "lists-test-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX inside pattern's own buffer. That is why the buffer is
        // passed writable and pattern then holds the folder's real name; a failed call leaves
        // path_ empty.
        path_ = ::mkdtemp(pattern.data()) ? pattern + "/" : "";
    }
    ~TempFolder() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Reads in binary mode so the CRLF line ends written by the CSV code come back byte for byte.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The last value of each column is 1, 1 and 0, and Defaults shows the first two columns and hides
// the third, as the first check below expects.
ListTraits ThreeColumns() {
    ListTraits t;
    t.columns = {{2, "", "회사명", 90, 1, kAlignCentre, 0, 1},
                 {2, "", "거래처명", 90, 1, kAlignCentre, 0, 1},
                 {2, "", "MMS CODE", 60, 1, kAlignCentre, 0, 0}};
    return t;
}

TEST(ColumnLayout, RoundTripsAndRefusesWhatDoesNotFitTheColumns) {
    ColumnLayout layout = ColumnLayout::Defaults(ThreeColumns());
    EXPECT_EQ(layout.visible, (std::vector<bool>{true, true, false}));
    // A width of 0, a reordering of the places and a hidden middle column check that values other
    // than the defaults survive the round trip.
    layout.widths = {120, 0, 300};
    layout.places = {2, 0, 1};
    layout.visible = {true, false, true};
    layout.sort = {1, 0};
    const std::string bytes = EncodeLayout(layout);
    auto back = DecodeLayout(bytes, 3);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->widths, layout.widths);
    EXPECT_EQ(back->places, layout.places);
    EXPECT_EQ(back->visible, layout.visible);
    EXPECT_EQ(back->sort.column, 1);
    EXPECT_EQ(back->sort.direction, 0);
    // 18 columns fit easily within the 8191 letters a value may have.
    EXPECT_LT(2 * EncodeLayout(ColumnLayout::Defaults([] {
                      ListTraits t;
                      t.columns.assign(18, {2, "", "x", 80, 1, 1, 0, 1});
                      return t;
                  }()))
                      .size(),
              200u);

    // Copies the encoded layout with one byte replaced. The offsets used below take byte 0 as the
    // version and byte 1 as the column count, then four bytes a column with the place third and
    // the shown flag fourth, and the sort column two bytes before the end.
    auto changed = [&](std::size_t at, char value) {
        std::string b = bytes;
        b[at] = value;
        return b;
    };
    // Each entry is expected to decode to nothing, so the defaults would be used instead.
    const std::pair<const char*, std::string> bad[] = {
        {"other version", changed(0, 2)},
        {"other column count", changed(1, 4)},
        {"place twice", changed(2 + 2, 0)},
        {"place out of range", changed(2 + 2, 3)},
        {"no column shown",
         [&] {
             // Column 1 is already hidden, so clearing the shown flags of columns 0 and 2 leaves
             // no visible column.
             std::string b = changed(2 + 3, 0);
             b[2 + 4 * 2 + 3] = 0;
             return b;
         }()},
        {"sort column out of range", changed(bytes.size() - 2, 4)},
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"empty", ""},
    };
    for (const auto& [name, b] : bad) EXPECT_FALSE(DecodeLayout(b, 3)) << name;
    // The bytes record three columns; a list that now has four refuses them.
    EXPECT_FALSE(DecodeLayout(bytes, 4)) << "a changed column set falls back to the defaults";
}

// The section name is matched without regard to case, as the lower-case load below shows, while
// another window's name finds nothing.
TEST(ColumnLayout, KeptInControlIniUnderTheWindowsClassName) {
    TempFolder dir;
    const std::string ini = dir.path() + kLayoutFileName;
    EXPECT_FALSE(LoadLayout(ini, "CPopupCustomerManage", 3)) << "no file";
    ColumnLayout layout = ColumnLayout::Defaults(ThreeColumns());
    layout.visible = {true, false, false};
    ASSERT_TRUE(SaveLayout(ini, "CPopupCustomerManage", layout));
    EXPECT_FALSE(LoadLayout(ini, "CTab4History", 3)) << "another window's section";
    auto loaded = LoadLayout(ini, "cpopupcustomermanage", 3);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->visible, layout.visible);

    // Reads the raw value back to check that the file holds exactly the setting encoding of the
    // layout bytes.
    const std::string letters =
        platform::GetProfileString(ini, "CPopupCustomerManage", "COLUMNINFO", "", 8192);
    EXPECT_EQ(letters, platform::EncodeSetting(EncodeLayout(layout)));
    // One letter more leaves an odd count, and decoding still succeeds, so a lone last letter is
    // dropped.
    platform::WriteProfileString(ini, "CPopupCustomerManage", "COLUMNINFO", letters + "P");
    EXPECT_TRUE(LoadLayout(ini, "CPopupCustomerManage", 3)) << "an odd last letter is ignored";
    platform::WriteProfileString(ini, "CPopupCustomerManage", "COLUMNINFO", "ZZ" + letters);
    EXPECT_FALSE(LoadLayout(ini, "CPopupCustomerManage", 3)) << "letters outside the code";
    platform::WriteProfileString(ini, "CPopupCustomerManage", "COLUMNINFO", "");
    EXPECT_FALSE(LoadLayout(ini, "CPopupCustomerManage", 3)) << "a deleted value restores the defaults";
}

// tm_year counts from 1900 and tm_mon from 0, so 11 shows as 12 in the stamp. All nine characters
// that file names cannot hold are removed from the name part, leaving "demo".
TEST(CsvExport, PathLivesUnderExcelAndTheNameLosesWhatFileNamesCannotHold) {
    std::tm t{};
    t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 3, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
    EXPECT_EQ(ExportPath("/work/", "거래처_", "1000", "de/m:o*?\"<>|\\", t),
              "/work/Excel/거래처_1000_demo_261203-090507.csv");
    std::string line;
    // Every field is quoted with inner quotes doubled, and every field, the last included, is
    // followed by a comma. The line ends in CRLF, and CP949 bytes pass through unchanged.
    AppendCsvLine(line, {"a,b", "say \"hi\"", "", platform::Cp949("한글")});
    EXPECT_EQ(line,
              "\"a,b\",\"say \"\"hi\"\"\",\"\"," + std::string("\"") + platform::Cp949("한글") + "\",\r\n");
}

// A spreadsheet opening the file evaluates a cell that starts like a formula; a name from the server
// must show as the name, while amounts and other plain numbers stay numbers.
TEST(CsvExport, CellsThatStartLikeAFormulaAreWrittenAsTextNumbersStayNumbers) {
    // Fields starting with =, +, -, @, tab or CR get an apostrophe in front. A sign followed by a
    // well-formed number stays plain: comma groups of exactly three digits, as in "-1,234,567",
    // and a decimal part with digits after the point. So "-1,50", "-1,5000", "-1." and
    // "+82-10-..." are all prefixed, while a leading space is left alone.
    const std::pair<std::string, std::string> cases[] = {
        {"=HYPERLINK(\"http://x\",\"a\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"a\"\")\","},
        {"+1+2", "\"'+1+2\","},
        {"-2+3+cmd|' /C calc'!A0", "\"'-2+3+cmd|' /C calc'!A0\","},
        {"@SUM(A1:A9)", "\"'@SUM(A1:A9)\","},
        {"\t=1+1", "\"'\t=1+1\","},
        {"\r=1+1", "\"'\r=1+1\","},
        {"-", "\"'-\","},
        {"+82-10-1234-5678", "\"'+82-10-1234-5678\","},
        {"-1,500원", "\"'-1,500원\","},
        {"-1,50", "\"'-1,50\","},
        {"-1,5000", "\"'-1,5000\","},
        {"-1.", "\"'-1.\","},
        {"-1500", "\"-1500\","},
        {"-1,500", "\"-1,500\","},
        {"-1,234,567", "\"-1,234,567\","},
        {"+82", "\"+82\","},
        {"-0.5", "\"-0.5\","},
        {"1500", "\"1500\","},
        {"a=b", "\"a=b\","},
        {" =1", "\" =1\","},
        {"", "\"\","},
    };
    for (const auto& [cell, field] : cases) {
        std::string line;
        AppendCsvLine(line, {cell});
        EXPECT_EQ(line, field + "\r\n") << cell;
    }
}

TEST(CsvExport, WritesHeaderAndShownRowsOfTheGivenColumnsReplacingAnOlderFile) {
    const ListTraits traits = ThreeColumns();
    ReportList list(traits);
    TempFolder dir;
    // Both Excel and sub do not exist yet, so WriteCsv must create them.
    const std::string path = dir.path() + "Excel/sub/out.csv";
    const std::string header =
        "\"" + platform::Cp949("거래처명") + "\",\"" + platform::Cp949("회사명") + "\",\r\n";

    list.Rebuild(SortState{});
    // Only columns 1 and 0 are written, in that order, so the header starts with 거래처명 and leaves
    // MMS CODE out.
    ASSERT_EQ(WriteCsv(path, list, {1, 0}), 0) << "the folders on the way are made";
    EXPECT_EQ(Read(path), header) << "an empty list writes the header alone";

    { std::ofstream(path, std::ios::binary) << std::string(5000, 'x'); }
    list.AppendRow({"1,500", "b", "P1"});
    list.AppendRow({"2", "a", "P2"});
    // Column 1 ascending puts "a" before "b", and "1,500" is written as stored, not reformatted.
    list.Rebuild(SortState{1, 1});
    ASSERT_EQ(WriteCsv(path, list, {1, 0}), 0);
    EXPECT_EQ(Read(path), header + "\"a\",\"2\",\r\n\"b\",\"1,500\",\r\n")
        << "shown order, cells as stored, nothing left of the older file";

    // A plain file where a folder must go makes folder creation fail; WriteCsv returns that errno,
    // and 0 on success.
    std::ofstream(dir.path() + "blocker") << "a file where a folder is needed";
    EXPECT_EQ(WriteCsv(dir.path() + "blocker/out.csv", list, {0}), ENOTDIR);
}

}  // namespace
}  // namespace lists
