/*
 * Tests the daily update log and the history text helpers. The log cases check the monthly folder
 * and daily file naming, the unpadded stamp format, CP949 encoding with CRLF line ends, truncation
 * of long messages, removal of one old month folder, and behaviour without a folder. The history
 * cases check the split into title and body at the first comma. They also check that LoadHistory
 * fetches only when asked, appends each download framed by LF CR to a local file, and reports
 * whether anything loaded.
 */
#include <gtest/gtest.h>

#include "history.h"
#include "platform/cp949.h"
#include "testserver.h"
#include "updatelog.h"

namespace updater {
namespace {

using test::Exists;
using test::ReadFile;
using test::WriteFile;

// The file name pads month and day to two digits, while the stamp inside leaves every field
// unpadded, milliseconds included; the cases mix one- and two-digit fields so both forms show.
TEST(UpdateLog, FileNamesAndLineFormatOnGivenDates) {
    struct Case {
        LocalTime t;
        const char* file;
        const char* stamp;
    } cases[] = {
        {{2014, 5, 7, 9, 3, 5, 42}, "201405/2014-05-07.log", "2014-5-7 9:3:5:42"},
        {{2014, 11, 23, 23, 59, 59, 999}, "201411/2014-11-23.log", "2014-11-23 23:59:59:999"},
        {{2015, 1, 15, 0, 0, 0, 0}, "201501/2015-01-15.log", "2015-1-15 0:0:0:0"},
        {{2015, 10, 3, 12, 0, 7, 5}, "201510/2015-10-03.log", "2015-10-3 12:0:7:5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        FixedWallClock clock(c.t);
        UpdateLog log(dir.path(), clock);
        // Write and WriteF append to the same daily file, each line starting with the bracketed
        // stamp and a dash.
        ASSERT_TRUE(log.Write("업데이트 시작"));
        ASSERT_TRUE(log.WriteF("업데이트 파일 - %d 개", 2));
        std::string expected = "[" + std::string(c.stamp) + "] - " + platform::Cp949("업데이트 시작") +
                               "\r\n" + "[" + c.stamp + "] - " + platform::Cp949("업데이트 파일 - 2 개") +
                               "\r\n";
        EXPECT_EQ(ReadFile(dir.path() + "Log_Update/" + c.file), expected);
    }
}

// Only the first 1023 of the 1500 syllables survive, at two CP949 bytes each. A character CP949
// lacks becomes a single question mark, and the text around it is kept.
TEST(UpdateLog, LongMessageIsCutAtItsBufferAndOddCharactersSurvive) {
    test::TempDir dir;
    FixedWallClock clock({2014, 5, 7, 9, 3, 5, 42});
    UpdateLog log(dir.path(), clock);
    std::string longText;
    for (int i = 0; i < 1500; ++i) longText += "가";
    ASSERT_TRUE(log.Write(longText));
    ASSERT_TRUE(log.Write("x\xF0\x9F\x98\x80y"));  // a character CP949 lacks
    std::string bytes = ReadFile(dir.path() + "Log_Update/201405/2014-05-07.log");
    const std::string prefix = "[2014-5-7 9:3:5:42] - ";
    std::string cut;
    for (int i = 0; i < 1023; ++i) cut += platform::Cp949("가");
    EXPECT_EQ(bytes, prefix + cut + "\r\n" + prefix + "x?y\r\n");
}

TEST(UpdateLog, NoFolderNoLine) {
    FixedWallClock clock({2014, 5, 7, 9, 3, 5, 42});
    // With an empty folder, Write fails and writes nothing, and DeleteOldLogs returns without
    // throwing.
    UpdateLog log("", clock);
    EXPECT_FALSE(log.Write("x"));
    log.DeleteOldLogs();
}

// Only the month folder exactly three months back is removed, with everything beneath it, while
// older months stay. January to March reach back into the previous year, so a day in January
// removes the previous October's folder.
TEST(UpdateLog, RemovesOnlyTheMonthThreeBack) {
    struct Case {
        LocalTime today;
        const char* removed;
    } cases[] = {
        {{2015, 1, 15}, "201410"},
        {{2015, 3, 31}, "201412"},
        {{2015, 4, 15}, "201501"},
        {{2015, 12, 1}, "201509"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        test::TempDir dir;
        const std::string logs = dir.path() + "Log_Update/";
        WriteFile(logs + c.removed + "/x.log", "x");
        WriteFile(logs + c.removed + "/sub/deeper/y.log", "y");
        WriteFile(logs + "201001/old.log", "kept: only one month is removed");
        FixedWallClock clock(c.today);
        UpdateLog(dir.path(), clock).DeleteOldLogs();
        EXPECT_FALSE(Exists(logs + c.removed));
        EXPECT_TRUE(Exists(logs + "201001/old.log"));
    }
    // A folder without any log root must not make DeleteOldLogs fail.
    test::TempDir empty;
    FixedWallClock clock({2015, 4, 15});
    UpdateLog(empty.path(), clock).DeleteOldLogs();  // nothing there: no error
}

// The title is the text before the first comma and the body everything after it; with no comma,
// both get the whole text.
TEST(History, SplitsAtTheFirstComma) {
    HistoryText h = SplitHistory("2014.05 update,first line\r\nsecond, line");
    EXPECT_EQ(h.title, "2014.05 update");
    EXPECT_EQ(h.body, "first line\r\nsecond, line");
    HistoryText whole = SplitHistory("no comma here");
    EXPECT_EQ(whole.title, "no comma here");
    EXPECT_EQ(whole.body, "no comma here");
}

TEST(History, DownloadAppendsServedBytesFramedByLfCr) {
    test::TestServer server;
    test::TempDir dir;
    const std::string url = "http://" + server.HostPort() + "/vsq/_update_quick/tessaroCustPC_history.list";
    const std::string file = dir.path() + "udhst.txt";
    const std::string text = platform::Cp949("2014.05 업데이트,첫 줄\r\n둘째 줄");

    // The first call gets a 404, so nothing loads and the local file is not even created.
    EXPECT_FALSE(LoadHistory(true, url, file).loaded);  // 404: placeholders stay
    EXPECT_FALSE(Exists(file));

    server.Put("tessaroCustPC_history.list", text);
    // With false, no request is made; the later count of three requests is the 404 plus the two
    // real loads.
    EXPECT_FALSE(LoadHistory(false, url, file).loaded);  // no entries: not even asked
    HistoryText h = LoadHistory(true, url, file);
    ASSERT_TRUE(h.loaded);
    EXPECT_EQ(h.title, "2014.05 업데이트");
    EXPECT_EQ(h.body, "첫 줄\r\n둘째 줄");
    LoadHistory(true, url, file);
    // Each successful download appends LF CR, the served bytes and LF CR again, so two loads leave
    // two framed copies back to back.
    EXPECT_EQ(ReadFile(file), "\n\r" + text + "\n\r" + "\n\r" + text + "\n\r");
    EXPECT_EQ(server.Requests().size(), 3u);
}

}  // namespace
}  // namespace updater
