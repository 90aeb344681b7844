#include <gtest/gtest.h>

#include "filelist.h"
#include "platform/cp949.h"
#include "safepath.h"
#include "testserver.h"
#include "updatecheck.h"
#include "urlsplit.h"

namespace updater {
namespace {

// One expected entry; size is what the list's third field parses to.
struct Expected {
    std::string name, version;
    int size;
    bool needsUpdate;
};

struct ListCase {
    const char* what;
    std::string local;
    std::string server;
    std::string caption;
    std::vector<Expected> entries;
};

// Lets gtest print a case by its label.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.what;
}

class ServerListTest : public ::testing::TestWithParam<ListCase> {};

// Each parsed entry must start with keepInVersionFile true. Totals are recomputed from the
// expected entries that need updates.
TEST_P(ServerListTest, ParsesAndCompares) {
    const ListCase& c = GetParam();
    FileList list = ParseServerList(c.server, ParseVersionText(c.local));
    EXPECT_EQ(list.caption, c.caption);
    ASSERT_EQ(list.entries.size(), c.entries.size());
    std::int64_t total = 0;
    int count = 0;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.entries[i].name, c.entries[i].name);
        EXPECT_EQ(list.entries[i].version, c.entries[i].version);
        EXPECT_EQ(list.entries[i].size, c.entries[i].size);
        EXPECT_EQ(list.entries[i].needsUpdate, c.entries[i].needsUpdate);
        EXPECT_TRUE(list.entries[i].keepInVersionFile);
        if (c.entries[i].needsUpdate) total += c.entries[i].size, ++count;
    }
    EXPECT_EQ(list.totalSize, total);
    EXPECT_EQ(list.updateCount, count);
}

// Versions and names compare as exact strings, so "1.0" against "1.00" or a change in case needs
// an update. A size takes its leading digits ("12kb" gives 12, "" or "x" gives 0). A line with no
// size field is dropped, extra fields are ignored, and a comma splits lines like a newline.
INSTANTIATE_TEST_SUITE_P(
    Lists, ServerListTest,
    ::testing::Values(
        ListCase{"caption only", "", "Update 1", "Update 1", {}},
        ListCase{"same version", "a.dll|1.0\n", "cap\na.dll|1.0|500", "cap", {{"a.dll", "1.0", 500, false}}},
        ListCase{
            "version differs", "a.dll|1.0\n", "cap\na.dll|1.00|500", "cap", {{"a.dll", "1.00", 500, true}}},
        ListCase{
            "name case differs", "a.dll|1.0\n", "cap\nA.DLL|1.0|500", "cap", {{"A.DLL", "1.0", 500, true}}},
        ListCase{"version case differs", "a.dll|v1\n", "cap\na.dll|V1|7", "cap", {{"a.dll", "V1", 7, true}}},
        ListCase{"sizes",
                 "",
                 "cap\na.dll|1.0|12kb\nb.dll|1.0|\nc.dll|1.0|x\nd.dll|1.0\ne.dll|2|3|extra",
                 "cap",
                 {{"a.dll", "1.0", 12, true},
                  {"b.dll", "1.0", 0, true},
                  {"c.dll", "1.0", 0, true},
                  {"e.dll", "2", 3, true}}},
        ListCase{"CR LF, blank and trailing lines",
                 "a.dll|1\r\n\r\n",
                 "cap\r\n\r\na.dll|1|5\r\n  \r\nb.dll|2|6\r\n\r\n\r\n",
                 "cap",
                 {{"a.dll", "1", 5, false}, {"b.dll", "2", 6, true}}},
        ListCase{"caption with the three-field form is no file",
                 "",
                 "x.dll|1|5\ny.dll|1|6",
                 "x.dll|1|5",
                 {{"y.dll", "1", 6, true}}},
        ListCase{"empty caption", "", "\na|1|2", "", {{"a", "1", 2, true}}},
        ListCase{"bad lines", "", "cap\n|1|2\nnobar\na||9", "cap", {{"a", "", 9, true}}},
        ListCase{
            "comma splits a line", "", "c,ap\na|1|2,b|1|3", "c", {{"a", "1", 2, true}, {"b", "1", 3, true}}},
        ListCase{"ends trimmed, blanks next to bars kept",
                 "",
                 "cap\n \t a | 1|2 \t",
                 "cap",
                 {{"a ", " 1", 2, true}}},
        ListCase{
            "duplicate local names: last wins", "a|1\na|2\n", "cap\na|2|4", "cap", {{"a", "2", 4, false}}},
        ListCase{"local lines without or starting with a bar are ignored",
                 "a\n|2\nb|1\n",
                 "cap\na|1|1\nb|1|2",
                 "cap",
                 {{"a", "1", 1, true}, {"b", "1", 2, false}}},
        ListCase{"huge size stops at the 32-bit limit",
                 "",
                 "cap\na|1|99999999999",
                 "cap",
                 {{"a", "1", 2147483647, true}}}),
    [](const ::testing::TestParamInfo<ListCase>& tp) {
        // Turns each label into a valid test name by replacing every non-alphanumeric character
        // with '_'.
        std::string n;
        for (char ch : std::string(tp.param.what))
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

// 64 hex digits in either case are stored in lowercase. A missing or empty field means no hash,
// while any other length or a non-hex digit marks the entry unreadable and leaves sha256 empty.
TEST(ServerList, OptionalHashIsTakenInEitherCaseAndAnythingElseIsMarkedUnverified) {
    // 16 + 48 gives the 64 characters of a full hash.
    const std::string lower = "0123456789abcdef" + std::string(48, 'a');
    const std::string upper = "0123456789ABCDEF" + std::string(48, 'A');
    struct Case {
        std::string field;
        std::string sha256;
        bool unreadable;
    } cases[] = {
        {"", "", false},  // no fourth field at all
        {"|" + lower, lower, false},
        {"|" + upper, lower, false},
        {"|" + upper + "|more", lower, false},
        {"|", "", false},
        {"|abc", "", true},
        {"|" + lower.substr(1) + "g", "", true},
        {"|" + lower + "0", "", true},
    };
    for (const auto& c : cases) {
        FileList list = ParseServerList("cap\na|1|2" + c.field, {});
        ASSERT_EQ(list.entries.size(), 1u) << c.field;
        EXPECT_EQ(list.entries[0].sha256, c.sha256) << c.field;
        EXPECT_EQ(list.entries[0].unreadableHash, c.unreadable) << c.field;
    }
}

// Versions ending in blanks must come back unchanged after writing and reading the version file.
TEST(VersionFile, WhatIsWrittenReadsBackEqual) {
    // Versions ending in blanks, names with blanks inside: the version file must give back what was listed.
    const FileList list = ParseServerList("cap\na|1 |3\nb|2\t|3\nc d|3\v\f|3\ne| 4|3\n", {});
    const VersionMap back = ParseVersionText(VersionFileBytes(list.entries));
    ASSERT_EQ(back.size(), list.entries.size());
    for (const auto& e : list.entries) {
        ASSERT_EQ(back.count(e.name), 1u) << e.name;
        EXPECT_EQ(back.at(e.name), e.version) << e.name;
    }
    // Comparing the list against what was read back finds nothing to update.
    EXPECT_EQ(ParseServerList("cap\na|1 |3\n", back).updateCount, 0) << "nothing to fetch again";
}

// An entry with keepInVersionFile false is left out. Each line ends in LF, and names and versions
// are written in CP949.
TEST(VersionFile, BytesListKeptEntriesInCp949WithLf) {
    std::vector<UpdateFileInfo> entries(3);
    entries[0].name = "a.dll", entries[0].version = "1";
    entries[1].name = "b.dll", entries[1].version = "2", entries[1].keepInVersionFile = false;
    entries[2].name = "도움말/안내.txt", entries[2].version = "가";
    EXPECT_EQ(VersionFileBytes(entries), "a.dll|1\n" + platform::Cp949("도움말/안내.txt|가") + "\n");
}

// The path loses its leading slash but keeps a trailing one; with no port, 80 is used.
TEST(SplitUrl, Forms) {
    struct Case {
        std::string url, host;
        int port;
        std::string path;
    } cases[] = {
        {"http://10.1.2.3/vsq/_update_quick/a.list", "10.1.2.3", 80, "vsq/_update_quick/a.list"},
        {"http://host:8080/x/", "host", 8080, "x/"},
        {"host:81", "host", 81, ""},
        {"host", "host", 80, ""},
        {"https://h/p", "h", 80, "p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        UrlParts p = SplitUrl(c.url);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.path, c.path);
    }
}

// Names are rejected when empty, absolute, containing a ".." part, a backslash or a control
// character, ending in "/", or being "." or ending in "/.". "./x", "sub//x", "..x" and "x.." pass.
TEST(SafeNames, OnlyNamesInsideTheFolderPass) {
    for (const char* ok : {"a.dll", "sub/dir/x.dll", "sub//x", "./x", "..x", "x..", "한글/파일.txt"})
        EXPECT_TRUE(IsSafeRelativeName(ok)) << ok;
    for (const char* bad :
         {"", "/etc/passwd", "../x", "a/../../x", "a/..", "..", "a\\b", "a/", ".", "a/.", "a\x01"})
        EXPECT_FALSE(IsSafeRelativeName(bad)) << bad;
}

class CheckUpdateFilesTest : public ::testing::Test {
  protected:
    test::TestServer server;
    test::TempDir dir;
    // The list is served from this path on the test server.
    std::string ListUrl() { return "http://" + server.HostPort() + "/vsq/_update_quick/tessaroCustPC.list"; }
};

// Both files are CP949 with CR LF. Only the changed entry counts, giving one update of 20 bytes.
TEST_F(CheckUpdateFilesTest, ReadsCp949ListAgainstVersionFile) {
    test::WriteFile(dir.path() + "version.dat", platform::Cp949("a.dll|1\n안내.txt|가\n"));
    server.Put("tessaroCustPC.list", platform::Cp949("새 버전\r\na.dll|1|10\r\n안내.txt|나|20\r\n"));
    UpdateCheck app({dir.path(), "TrovanexIU"});
    ASSERT_TRUE(app.CheckUpdateFiles(ListUrl(), "version.dat"));
    EXPECT_EQ(app.ListCaption(), "새 버전");
    ASSERT_EQ(app.Entries().size(), 2u);
    EXPECT_FALSE(app.Entries()[0].needsUpdate);
    EXPECT_EQ(app.Entries()[1].name, "안내.txt");
    EXPECT_TRUE(app.Entries()[1].needsUpdate);
    EXPECT_EQ(app.UpdateCount(), 1);
    EXPECT_EQ(app.TotalSize(), 20);
}

// With no version file, every entry needs an update: 2 files, 1 + 2 bytes.
TEST_F(CheckUpdateFilesTest, MissingVersionFileMeansEverythingIsUpdated) {
    server.Put("tessaroCustPC.list", "cap\na|1|1\nb|1|2\n");
    UpdateCheck app({dir.path(), "TrovanexIU"});
    ASSERT_TRUE(app.CheckUpdateFiles(ListUrl(), "version.dat"));
    EXPECT_EQ(app.UpdateCount(), 2);
    EXPECT_EQ(app.TotalSize(), 3);
}

// LastError is replaced on each call. A missing list gives the server's 404, an empty body
// kEmptyListError, and a refused connection kErrCannotConnect.
TEST_F(CheckUpdateFilesTest, FailuresCarryTheirCode) {
    UpdateCheck app({dir.path(), "TrovanexIU"});
    EXPECT_FALSE(app.CheckUpdateFiles(ListUrl(), "version.dat"));
    EXPECT_EQ(app.LastError(), 404);

    server.Put("tessaroCustPC.list", "");
    EXPECT_FALSE(app.CheckUpdateFiles(ListUrl(), "version.dat"));
    EXPECT_EQ(app.LastError(), kEmptyListError);

    const test::RefusingPort refusing;
    EXPECT_FALSE(app.CheckUpdateFiles("http://127.0.0.1:" + std::to_string(refusing.port()) + "/x.list",
                                      "version.dat"));
    EXPECT_EQ(app.LastError(), kErrCannotConnect);
}

// A one-second stall limit keeps the test short against a listener that never answers.
TEST_F(CheckUpdateFilesTest, ServerThatNeverAnswersTimesOut) {
    const test::SilentListener silent;
    HttpTimeouts quick;
    quick.stallSeconds = 1;
    UpdateCheck app({dir.path(), "TrovanexIU"}, quick);
    EXPECT_FALSE(
        app.CheckUpdateFiles("http://127.0.0.1:" + std::to_string(silent.port()) + "/x.list", "version.dat"));
    EXPECT_EQ(app.LastError(), kErrTimeout);
}

}  // namespace
}  // namespace updater
