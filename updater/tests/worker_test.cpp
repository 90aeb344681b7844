/*
 * Tests UpdateThreadProc, which downloads the entries the update check found, installs them under
 * the program folder and rewrites the version file, all against a loopback server. The fixture
 * publishes files and a CP949 list, runs the check and then the worker with fakes for the view,
 * sleeps, boxes and a cancel flag. It then reads back installed files, status texts, progress
 * ranges and the daily log. Cases cover nested folders, replacing the running program through a
 * backup and a table of download, hash, file system and name failures. Others cover hash forms,
 * non-CP949 names, symbolic links, cancel, an unreachable server, a blocked version file and the
 * publish script's output.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "fakes.h"
#include "platform/cp949.h"
#include "serverurls.h"
#include "testserver.h"
#include "updatecheck.h"
#include "updateworker.h"

namespace updater {
namespace {

using test::Exists;
using test::ReadFile;
using test::TestServer;
using test::WriteFile;

// Lower-case hex of the SHA-256 digest, two characters per byte for 64 in all, used to build a
// list line's hash field.
std::string Sha256(const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < len; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", md[i]);
        hex += b;
    }
    return hex;
}

class WorkerTest : public ::testing::Test {
  protected:
    void Publish(const std::string& name, const std::string& body,
                 TestServer::Mode mode = TestServer::Mode::Normal) {
        // Files live under the program's folder on the server, while the list sits at the update
        // root; List converts the UTF-8 text to CP949 before putting it.
        server.Put("tessaroCustPC/" + name, body, mode);
    }
    void List(const std::string& utf8) { server.Put("tessaroCustPC.list", platform::Cp949(utf8)); }

    // Each run makes a fresh UpdateCheck, so a test can change the list and run again. The check
    // must succeed before the job is built, because the job works from what the check found. The
    // close count is reset, so every run must close the view exactly once, and the thread
    // procedure returns 0 even when files fail.
    void Run() {
        const ServerUrls urls = UrlsFor(server.HostPort());
        app = std::make_unique<UpdateCheck>(ProgramLocation{dir.path(), "TrovanexIU"});
        ASSERT_TRUE(app->CheckUpdateFiles(urls.list, "version.dat"));
        view.closed = 0;
        UpdateJob job{*app, "version.dat", urls.files, cancel, view, log, sleeper, boxes};
        EXPECT_EQ(UpdateThreadProc(job), 0);
        EXPECT_EQ(view.closed, 1);
    }

    std::string Log() {
        return platform::Cp949ToUtf8(ReadFile(dir.path() + "Log_Update/201405/2014-05-07.log"));
    }
    std::string Installed(const std::string& name) { return ReadFile(dir.path() + name); }
    // Only the second part of each view text is a status; the first holds the file counter.
    std::vector<std::string> Statuses() {
        std::vector<std::string> s;
        for (const auto& t : view.texts) s.push_back(t.second);
        return s;
    }
    // Counts the pauses of 3777 ms, which the worker takes after each failed file, so the result
    // is the number of failures.
    int ErrorPauses() {
        return static_cast<int>(std::count(sleeper.pauses.begin(), sleeper.pauses.end(), 3777));
    }

    TestServer server;
    test::TempDir dir;
    FixedWallClock clock{{2014, 5, 7, 9, 3, 5, 42}};
    UpdateLog log{dir.path(), clock};
    test::RecordingSleeper sleeper;
    test::RecordingView view;
    test::ScriptedBoxes boxes;
    std::atomic<int> cancel{0};
    std::unique_ptr<UpdateCheck> app;
};

TEST_F(WorkerTest, InstallsIntoSubFoldersAndRewritesTheVersionFile) {
    // same.txt is already at version 1 and is neither fetched nor touched, while gone.dll is
    // missing from the list and drops out of the rewritten version file.
    WriteFile(dir.path() + "version.dat", "same.txt|1\ngone.dll|9\n");
    WriteFile(dir.path() + "same.txt", "untouched");
    List("캡션\nZelvorin|2|5\nsub/dir/x.dll|3|4\n도움말/안내.txt|가|6\nsame.txt|1|100\n");
    Publish("Zelvorin", "ZZZZZ");
    Publish("sub/dir/x.dll", "xxxx");
    Publish("도움말/안내.txt", "안내");
    Run();

    EXPECT_EQ(Installed("Zelvorin"), "ZZZZZ");
    EXPECT_EQ(Installed("sub/dir/x.dll"), "xxxx");
    EXPECT_EQ(Installed("도움말/안내.txt"), "안내");
    EXPECT_EQ(Installed("same.txt"), "untouched");
    // The installed program must keep its execute permission.
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() + "Zelvorin").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR) << "the client must stay runnable";
    // The version file ends with every list entry in list order with its version, and no temporary
    // file is left behind.
    EXPECT_EQ(ReadFile(dir.path() + "version.dat"),
              platform::Cp949("Zelvorin|2\nsub/dir/x.dll|3\n도움말/안내.txt|가\nsame.txt|1\n"));
    EXPECT_FALSE(Exists(dir.path() + "version.dat.tmp"));
    // Statuses show each file's base name after the start message; the counter ends at 3 of 3
    // because same.txt is not counted.
    EXPECT_EQ(Statuses(),
              (std::vector<std::string>{"업데이트를 시작합니다.", "Zelvorin", "x.dll", "안내.txt"}));
    EXPECT_EQ(view.texts.back().first, "현재:3 / 전체:3");
    // Each file's range is its listed size, and the overall total is 5 + 4 + 6 = 15, since the
    // third body is two syllables of three UTF-8 bytes each.
    EXPECT_EQ(view.fileRanges, (std::vector<std::int64_t>{5, 4, 6}));
    EXPECT_EQ(view.overall, 5 + 4 + static_cast<std::int64_t>(std::string("안내").size()));
    EXPECT_EQ(sleeper.pauses, (std::vector<int>{100, 100, 100, 100}))
        << "after the start and before each file";
    const std::string logText = Log();
    EXPECT_NE(logText.find("] - 업데이트 시작\r\n"), std::string::npos);
    EXPECT_NE(logText.find("업데이트 파일 : " + dir.path() + "sub/dir/x.dll\r\n"), std::string::npos);
    EXPECT_NE(logText.find("] - 업데이트 종료\r\n"), std::string::npos);
    // Four requests: the list and three files.
    EXPECT_EQ(server.Requests().size(), 4u) << "an up-to-date file is not fetched";
}

TEST_F(WorkerTest, SelfUpdateMovesTheRunningFileToBak) {
    WriteFile(dir.path() + "TrovanexIU", "old program");
    WriteFile(dir.path() + "TrovanexIU.bak", "older backup");
    List("cap\nTROVANEXIU|2|3\n");
    Publish("TROVANEXIU", "new");
    Run();
    // The name on the list differs in case only: the file system keeps both names apart, the
    // comparison with the own name does not.
    EXPECT_EQ(Installed("TROVANEXIU"), "new");
    // An empty read here means no backup content was produced for the upper-case name.
    EXPECT_EQ(Installed("TROVANEXIU.bak"), "");
    // This clears what the first run recorded before the exact-name list is published.
    WriteFile(dir.path() + "version.dat", "");
    List("cap\nTrovanexIU|2|3\n");
    Publish("TrovanexIU", "new");
    Run();
    // With the exact name, the running file moves to .bak, replacing the older backup, and the new
    // bytes take its place without any failure pause.
    EXPECT_EQ(Installed("TrovanexIU"), "new");
    EXPECT_EQ(Installed("TrovanexIU.bak"), "old program");
    EXPECT_EQ(ErrorPauses(), 0);
}

// One row for each way a single file can fail: the entry name, how it is served, whether it is
// published at all, whether the listed hash is of other bytes, and the expected status and log
// line, where "{dir}" is replaced by the program folder.
struct FailureCase {
    const char* what;
    std::string name;
    TestServer::Mode mode;
    bool publish;
    bool badHash;
    std::string status;
    std::string logLine;
};

// Prints each row by its description in gtest's output.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class WorkerFailureTest : public WorkerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WorkerFailureTest, FailedFileIsSkippedKeptAndRetriedNextTime) {
    const FailureCase& c = GetParam();
    // These set up the file system rows: a plain file where a folder is needed, a folder where the
    // temporary file goes and a folder where the file itself goes.
    WriteFile(dir.path() + "blocker", "a plain file where a folder is needed");
    WriteFile(dir.path() + "stuck.dll.tmp/inside", "a folder where the temporary file belongs");
    WriteFile(dir.path() + "held.dll/inside", "a folder where the file belongs");
    WriteFile(dir.path() + "b.dll", "installed b");
    WriteFile(dir.path() + "version.dat", "b.dll|1\n");
    const std::string body = "new content of the file";
    const std::string hashField = "|" + Sha256(c.badHash ? "something else" : body);
    // The failing entry sits between a.dll and c.dll and carries a SHA-256 field, so the test
    // shows the worker skips it and carries on.
    List("cap\na.dll|1|3\n" + c.name + "|2|20" + hashField + "\nc.dll|1|4\n");
    Publish("a.dll", "aaa");
    Publish("c.dll", "cccc");
    if (c.publish) Publish(c.name, body, c.mode);
    Run();

    EXPECT_EQ(Installed("a.dll"), "aaa");
    EXPECT_EQ(Installed("c.dll"), "cccc");
    EXPECT_EQ(Installed("b.dll"), "installed b") << "the installed file is kept";
    EXPECT_FALSE(Exists(dir.path() + "b.dll.tmp"));
    // b.dll's old line is dropped rather than kept at its old version, so the next check offers it
    // again.
    EXPECT_EQ(ReadFile(dir.path() + "version.dat"), "a.dll|1\nc.dll|1\n");
    auto statuses = Statuses();
    // Five statuses: the start message, a.dll, b.dll, the failure text at index 3 and c.dll.
    ASSERT_EQ(statuses.size(), 5u);
    EXPECT_EQ(statuses[3], c.status);
    EXPECT_EQ(view.texts[4].first, "현재:3 / 전체:3") << "the counter counts files started";
    // The pauses fall after the start, a.dll and b.dll, then the failure pause, then c.dll.
    EXPECT_EQ(sleeper.pauses, (std::vector<int>{100, 100, 100, 3777, 100})) << "the failure stays readable";
    // 3 + 20 + 4 = 27: b.dll's listed 20 counts as done even though nothing of it was installed.
    EXPECT_EQ(view.overall, 3 + 20 + 4) << "a failed file's listed size counts as done";
    std::string logLine = c.logLine;
    // 5 is the length of "{dir}".
    if (auto at = logLine.find("{dir}"); at != std::string::npos) logLine.replace(at, 5, dir.path());
    EXPECT_NE(Log().find("] - " + logLine + "\r\n"), std::string::npos) << Log();
}

// Rows are named by index, because their descriptions contain spaces that gtest names cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorkerFailureTest,
    ::testing::Values(FailureCase{"not found", "b.dll", TestServer::Mode::Normal, false, false,
                                  "상태 코드 이상: b.dll. 에러코드: 404",
                                  "상태 코드 이상: b.dll. 에러코드: 404"},
                      FailureCase{"chunked, no length", "b.dll", TestServer::Mode::Chunked, true, false,
                                  "파일 길이 이상: b.dll. 에러코드: 12150",
                                  "HttpQueryInfo - 파일 길이 이상 : 12150"},
                      FailureCase{"body shorter than its length", "b.dll", TestServer::Mode::Short, true,
                                  false, "파일 받기 실패: b.dll. 에러코드: 12030",
                                  "InternetReadFile - 파일 받기 실패 : {dir}b.dll, 12030"},
                      FailureCase{"hash differs", "b.dll", TestServer::Mode::Normal, true, true,
                                  "파일 검증 실패: b.dll", "파일 검증 실패 : {dir}b.dll"},
                      FailureCase{"folder cannot be made", "blocker/b.dll", TestServer::Mode::Normal, true,
                                  false, "파일 열기 실패: blocker/b.dll. 에러코드: 20",
                                  "CFile Open - 파일 열기 실패 : {dir}blocker/b.dll, 20"},
                      FailureCase{"temporary file cannot be made", "stuck.dll", TestServer::Mode::Normal,
                                  true, false, "파일 열기 실패: stuck.dll. 에러코드: 21",
                                  "CFile Open - 파일 열기 실패 : {dir}stuck.dll, 21"},
                      FailureCase{"file cannot be put in place", "held.dll", TestServer::Mode::Normal, true,
                                  false, "파일 저장 실패: held.dll. 에러코드: 21",
                                  "MoveFileEx - 파일 저장 실패 : {dir}held.dll, 21"},
                      FailureCase{"name leaves the folder", "../b.dll", TestServer::Mode::Normal, true, false,
                                  "잘못된 파일 이름: ../b.dll", "파일 이름 이상 : ../b.dll"},
                      FailureCase{"absolute name", "/tmp/b.dll", TestServer::Mode::Normal, true, false,
                                  "잘못된 파일 이름: /tmp/b.dll", "파일 이름 이상 : /tmp/b.dll"}),
    [](const ::testing::TestParamInfo<FailureCase>& tp) { return "case" + std::to_string(tp.index); });

// An upper-case SHA-256 is still checked, and because it is of other bytes a.dll is refused and
// never created. A hash in another form, here with an md5: prefix, does not block b.dll but is
// logged as unverified.
TEST_F(WorkerTest, UpperCaseHashIsCheckedAndAHashOfAnotherFormIsLoggedAsUnverified) {
    std::string upper = Sha256("tampered");
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    List("cap\na.dll|1|8|" + upper + "\nb.dll|1|3|md5:0cc175b9c0f1b6a831c399e269772661\n");
    Publish("a.dll", "modified");
    Publish("b.dll", "bbb");
    Run();
    EXPECT_FALSE(Exists(dir.path() + "a.dll"));
    EXPECT_EQ(Installed("b.dll"), "bbb");
    EXPECT_EQ(ReadFile(dir.path() + "version.dat"), "b.dll|1\n");
    EXPECT_NE(Log().find("] - 파일 검증 실패 : " + dir.path() + "a.dll\r\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("] - 업데이트 파일 : " + dir.path() + "b.dll (검증 안 됨: 해시 형식 이상)\r\n"),
              std::string::npos)
        << Log();
}

TEST_F(WorkerTest, NamesThatCp949CannotHoldFailAndAreNeverWritten) {
    // Two names whose only difference is a byte that is not CP949: kept as they are, both would come
    // back as the same name.
    server.Put("tessaroCustPC.list", "cap\nx\x80.dll|1|3\nx\xFF.dll|1|3\nok.dll|1|3\n");
    Publish("ok.dll", "ok!");
    Run();
    EXPECT_EQ(Installed("ok.dll"), "ok!");
    EXPECT_EQ(ReadFile(dir.path() + "version.dat"), "ok.dll|1\n");
    EXPECT_EQ(Statuses()[2].rfind("잘못된 파일 이름: x", 0), 0u) << Statuses()[2];
}

TEST_F(WorkerTest, LinkInsideTheFolderCannotLeadOutside) {
    test::TempDir outside;
    // A symbolic link in the program folder points to another temporary folder. Entries through
    // it, into an existing folder and into a new subfolder, are refused as bad names, nothing
    // appears outside, and the version file ends empty.
    ASSERT_EQ(::symlink(outside.path().c_str(), (dir.path() + "link").c_str()), 0);
    List("cap\nlink/evil.so|1|3\nlink/new/evil.so|1|3\n");
    Publish("link/evil.so", "bad");
    Publish("link/new/evil.so", "bad");
    Run();
    EXPECT_FALSE(Exists(outside.path() + "evil.so"));
    EXPECT_FALSE(Exists(outside.path() + "new"));
    EXPECT_EQ(Statuses()[2], "잘못된 파일 이름: link/evil.so");
    EXPECT_EQ(ReadFile(dir.path() + "version.dat"), "");
}

TEST_F(WorkerTest, UnsafeNameNeedingNoUpdateIsDroppedFromTheVersionFile) {
    // The name leaving the folder already matches its version, yet it is still dropped from the
    // version file, and only the list is requested.
    WriteFile(dir.path() + "version.dat", "../x|1\na|1\n");
    List("cap\n../x|1|1\na|1|1\n");
    Run();
    EXPECT_EQ(ReadFile(dir.path() + "version.dat"), "a|1\n");
    EXPECT_TRUE(server.Requests().size() == 1u);
}

TEST_F(WorkerTest, CancelLetsTheCurrentFileFinishAndKeepsTheVersionFile) {
    WriteFile(dir.path() + "version.dat", "f1|0\n");
    List("cap\nf1|1|2\nf2|1|2\nf3|1|2\nf4|1|2\nf5|1|2\n");
    for (const char* f : {"f1", "f2", "f3", "f4", "f5"}) Publish(f, f);
    int filePauses = 0;
    // Escape pressed while the third file is under way.
    sleeper.onSleep = [&](int ms) {
        if (ms == 100 && view.texts.size() > 1 && ++filePauses == 3) cancel.store(1);
    };
    Run();
    EXPECT_EQ(Installed("f1"), "f1");
    EXPECT_EQ(Installed("f3"), "f3");
    EXPECT_FALSE(Exists(dir.path() + "f4"));
    // The third file still completes, the fourth is never fetched, and the version file stays as
    // it was.
    EXPECT_EQ(ReadFile(dir.path() + "version.dat"), "f1|0\n");
    EXPECT_NE(Log().find("] - 업데이트 강제 종료\r\n"), std::string::npos);
    EXPECT_EQ(server.Requests().size(), 4u);  // the list and three files
}

TEST_F(WorkerTest, UnreachableServerFailsEachFileWithSendError) {
    List("cap\na|1|1\nb|1|1\n");
    const ServerUrls urls = UrlsFor(server.HostPort());
    app = std::make_unique<UpdateCheck>(ProgramLocation{dir.path(), "TrovanexIU"});
    // The check reads the list from the working server, while the job downloads from a refused
    // port. Each file fails with a send error and one failure pause, and nothing enters the
    // version file.
    ASSERT_TRUE(app->CheckUpdateFiles(urls.list, "version.dat"));
    const test::RefusingPort refusing;
    UpdateJob job{*app,
                  "version.dat",
                  "http://127.0.0.1:" + std::to_string(refusing.port()) + "/vsq/_update_quick/tessaroCustPC/",
                  cancel,
                  view,
                  log,
                  sleeper,
                  boxes};
    UpdateThreadProc(job);
    EXPECT_EQ(Statuses().back(), "요청 보내기 실패: b. 에러코드: 12029");
    EXPECT_EQ(ErrorPauses(), 2);
    EXPECT_EQ(ReadFile(dir.path() + "version.dat"), "");
}

TEST_F(WorkerTest, VersionFileThatCannotBeCreatedEndsTheUpdateWithABox) {
    // A folder in the way of the temporary version file ends the update with a stop box and its
    // error code; a is not installed, and the old version file is kept.
    ASSERT_EQ(::mkdir((dir.path() + "version.dat.tmp").c_str(), 0755), 0);
    WriteFile(dir.path() + "version.dat", "a|0\n");
    List("cap\na|1|1\n");
    Publish("a", "a");
    Run();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "버전정보 파일 열기 실패\n에러코드: 21");
    EXPECT_EQ(boxes.shown[0].icon, MbIcon::Stop);
    EXPECT_FALSE(Exists(dir.path() + "a"));
    EXPECT_EQ(ReadFile(dir.path() + "version.dat"), "a|0\n");
}

TEST_F(WorkerTest, InstallsWhatThePublishScriptPublishes) {
    test::TempDir src, root;
    WriteFile(src.path() + "Zelvorin", "client");
    WriteFile(src.path() + "lib/libZelvorinNet.so", std::string(70000, 'n'));
    WriteFile(src.path() + "도움말/안내.txt", "안내");
    // The script gets the source folder, the output root and a history text, each quoted for the
    // shell.
    const std::string cmd = std::string(TROVANEX_PUBLISH_SCRIPT) + " '" + src.path() + "' '" + root.path() +
                            "' '2014.05 업데이트,첫 줄' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    server.ServeFolder(root.path());
    // Installs from the script's output: a 70000-byte library, a nested Korean-named file, the
    // caption written by the script, and a 64-character hash on every entry.
    Run();
    EXPECT_EQ(Installed("Zelvorin"), "client");
    EXPECT_EQ(Installed("lib/libZelvorinNet.so"), std::string(70000, 'n'));
    EXPECT_EQ(Installed("도움말/안내.txt"), "안내");
    EXPECT_EQ(app->ListCaption(), "트로바넥스 주문접수프로그램");
    for (const auto& e : app->Entries()) EXPECT_EQ(e.sha256.size(), 64u) << e.name;
    EXPECT_EQ(ErrorPauses(), 0);

    // Published again unchanged: nothing is fetched.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    app = std::make_unique<UpdateCheck>(ProgramLocation{dir.path(), "TrovanexIU"});
    ASSERT_TRUE(app->CheckUpdateFiles(UrlsFor(server.HostPort()).list, "version.dat"));
    EXPECT_EQ(app->UpdateCount(), 0);
}

}  // namespace
}  // namespace updater
