/*
 * Tests the profile functions against real files, each test in its own temporary directory. It
 * covers defaults for missing data, case-insensitive names, integer parsing, the size limit on
 * returned strings, and how a write keeps the rest of the file. Further cases check that a write
 * which cannot read the whole file returns false and leaves both the file and its directory as
 * they were.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random seed and the test name make the directory differ between tests and runs, so
        // one test's leftovers cannot feed another.
        dir_ = fs::temp_directory_path() /
               ("profile_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        path_ = (dir_ / "Trovanex.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Binary mode keeps CR and LF bytes exactly as given, which the line-ending tests rely on.
    void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string Read() {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesDefault) {
    EXPECT_EQ(platform::GetProfileString(path_, "CONNECT", "IP", "127.0.0.1", 50), "127.0.0.1");
    EXPECT_EQ(platform::GetProfileInt(path_, "CONNECT", "PORT", 7531), 7531);
    // IP exists only under another section and CONNECT holds only a different key, so both lookups
    // fall back to their defaults.
    Write("[OTHER]\nIP=1.2.3.4\n[CONNECT]\nPORTX=1\n");
    EXPECT_EQ(platform::GetProfileString(path_, "CONNECT", "IP", "dflt", 50), "dflt");
    EXPECT_EQ(platform::GetProfileInt(path_, "CONNECT", "PORT", 7531), 7531);
}

TEST_F(ProfileTest, NamesIgnoreCaseAndValuesAreTrimmed) {
    Write("; comment\r\n[Connect]\r\n  ip =  10.0.0.1  \r\nPort=7600\r\nQ=\"quoted value\"\r\n");
    EXPECT_EQ(platform::GetProfileString(path_, "CONNECT", "IP", "", 50), "10.0.0.1");
    EXPECT_EQ(platform::GetProfileInt(path_, "connect", "PORT", 0), 7600);
    EXPECT_EQ(platform::GetProfileString(path_, "CONNECT", "q", "", 50), "quoted value");
}

TEST_F(ProfileTest, IntegerParsing) {
    Write("[S]\na=12abc\nb=abc\nc=-5\nd=\n");
    EXPECT_EQ(platform::GetProfileInt(path_, "S", "a", 9), 12);
    // A key that exists but holds no digits gives 0 rather than 9, and so does an empty value.
    EXPECT_EQ(platform::GetProfileInt(path_, "S", "b", 9), 0);
    EXPECT_EQ(platform::GetProfileInt(path_, "S", "c", 9), -5);
    EXPECT_EQ(platform::GetProfileInt(path_, "S", "d", 9), 0);
}

TEST_F(ProfileTest, LongValueIsCutToBufferSizeMinusOne) {
    Write("[S]\nk=ABCDEFGHIJ\n");
    // The size counts a terminator: 5 keeps four bytes, 11 is room for all ten, 0 returns nothing,
    // and a default is cut the same way.
    EXPECT_EQ(platform::GetProfileString(path_, "S", "k", "", 5), "ABCD");
    EXPECT_EQ(platform::GetProfileString(path_, "S", "k", "", 11), "ABCDEFGHIJ");
    EXPECT_EQ(platform::GetProfileString(path_, "S", "k", "", 0), "");
    EXPECT_EQ(platform::GetProfileString(path_, "S", "none", "default", 4), "def");
}

TEST_F(ProfileTest, WriteCreatesFileAndReadsBack) {
    // There is no file yet, so the first write creates it with LF endings.
    ASSERT_TRUE(platform::WriteProfileString(path_, "LOGIN_APP", "AUTO_SAVE", "EF"));
    ASSERT_TRUE(platform::WriteProfileString(path_, "LOGIN_APP", "BRANCH_ID", "BBCC"));
    EXPECT_EQ(platform::GetProfileString(path_, "login_app", "auto_save", "", 8192), "EF");
    EXPECT_EQ(platform::GetProfileString(path_, "LOGIN_APP", "BRANCH_ID", "", 8192), "BBCC");
    EXPECT_EQ(Read(), "[LOGIN_APP]\nAUTO_SAVE=EF\nBRANCH_ID=BBCC\n");
}

TEST_F(ProfileTest, WriteKeepsEveryOtherLine) {
    Write("; keep me\r\n[CONNECT]\r\nIP=10.0.0.1\r\nPORT=7531\r\n\r\n[LOGIN_APP]\r\nAuto_Save=GE\r\nX=1\r\n");
    ASSERT_TRUE(platform::WriteProfileString(path_, "login_app", "AUTO_SAVE", "EF"));
    ASSERT_TRUE(platform::WriteProfileString(path_, "CONNECT", "NEW", "v"));
    ASSERT_TRUE(platform::WriteProfileString(path_, "THIRD", "K", "w"));
    // AUTO_SAVE replaces Auto_Save in place with the new spelling, NEW goes after PORT but before
    // the blank line, and THIRD is appended after a new blank line, all with CRLF because the file
    // uses it.
    EXPECT_EQ(Read(),
              "; keep me\r\n[CONNECT]\r\nIP=10.0.0.1\r\nPORT=7531\r\nNEW=v\r\n\r\n[LOGIN_APP]\r\n"
              "AUTO_SAVE=EF\r\nX=1\r\n\r\n[THIRD]\r\nK=w\r\n");
}

TEST_F(ProfileTest, WriteKeepsOtherLinesByteForByteWhateverTheirEndings) {
    // In the first case the bare CRs never end a line, so the file is one unended line and the
    // added lines take LF.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"bare carriage returns", std::string("[S]\r\rA=1"), "[S]\r\rA=1\n\n[T]\nK=v\n"},
        {"mixed endings", "[S]\r\nA=1\nB=2\r\n", "[S]\r\nA=1\nB=2\r\n\r\n[T]\r\nK=v\r\n"},
        {"last line unended", "[T]\nA=1", "[T]\nA=1\nK=v\n"},
        {"a CR before the LF", "[T]\r\r\nA=1\r\n", "[T]\r\r\nA=1\r\nK=v\r\n"},
    };
    // Each case writes its file anew, so no case depends on the one before.
    for (const auto& c : cases) {
        Write(c.before);
        ASSERT_TRUE(platform::WriteProfileString(path_, "T", "K", "v")) << c.name;
        EXPECT_EQ(Read(), c.after) << c.name;
        EXPECT_EQ(platform::GetProfileString(path_, "T", "K", "", 50), "v") << c.name;
    }
}

// A write rewrites the whole file, so one that cannot read what is there must not write at all: a file
// holding the new key alone would lose every other window's layout and the saved login.
TEST_F(ProfileTest, WriteThatCannotReadTheFileWholeFailsAndLeavesItAlone) {
    // Both cases open without error but fail on read: offset 0 of /proc/self/mem is unmapped
    // memory, so read returns an I/O error, and a directory opened read-only fails to read with
    // EISDIR.
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        bool (*unchanged)(const std::string& path);
    } cases[] = {
        {"a read that fails with an I/O error (unmapped memory of the reading process)",
         [](const std::string& path) { fs::create_symlink("/proc/self/mem", path); },
         [](const std::string& path) {
             // The link must still point at the same target, showing nothing was renamed over it.
             return fs::is_symlink(path) && fs::read_symlink(path) == "/proc/self/mem";
         }},
        {"a folder in the file's place",
         [](const std::string& path) {
             fs::create_directory(path);
             std::ofstream(path + "/inside") << "x";
         },
         [](const std::string& path) { return fs::is_directory(path) && fs::exists(path + "/inside"); }},
    };
    for (const auto& c : cases) {
        // Clears whatever the previous case left at the path, a symlink or a folder.
        fs::remove_all(path_);
        c.make(path_);
        EXPECT_FALSE(platform::WriteProfileString(path_, "S", "K", "V")) << c.name;
        EXPECT_TRUE(c.unchanged(path_)) << c.name;
        // Only the profile's own name may remain in the directory, so a temporary file left beside
        // it fails the test.
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename(), "Trovanex.ini") << c.name << ": no temporary file is left";
    }
}

TEST_F(ProfileTest, WriteToAFileWithoutReadPermissionFailsAndLeavesItAlone) {
    // Root can read a file of mode 0200, so the open would succeed and the failing path would not
    // be reached.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode; the I/O error case covers this";
    const std::string before = "[CONNECT]\nIP=10.0.0.1\n[CPopupCustomerManage]\nCOLUMNINFO=BACD\n";
    Write(before);
    // Mode 0200 lets the owner write but not read, so open fails with EACCES, which ReadAll
    // reports as Failed rather than Missing.
    ASSERT_EQ(::chmod(path_.c_str(), 0200), 0);
    EXPECT_FALSE(platform::WriteProfileString(path_, "LOGIN_APP", "AUTO_SAVE", "EF"));
    ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
    EXPECT_EQ(Read(), before);
}

TEST_F(ProfileTest, WriteIntoUnwritableFolderFails) {
    // The parent folder does not exist, so the read reports the file as missing and the write then
    // fails when the temporary file cannot be created.
    EXPECT_FALSE(platform::WriteProfileString((dir_ / "missing" / "x.ini").string(), "S", "K", "V"));
}

}  // namespace
