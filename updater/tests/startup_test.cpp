/*
 * Drives RunStartup end to end against a loopback HTTP server, with scripted message boxes, a
 * recording sleeper, a temporary log folder and counting callbacks for the history dialog and the
 * client's stop and start. Each run builds its own StartupContext from fixture members, so a test
 * can change the server content, the box answers or the history answer between runs. The log goes
 * to one daily file under a fixed clock, so every test reads the same file back and looks for
 * whole lines. Cases cover an empty list, refused and silent connections with retry prompts, HTTP
 * and empty-list errors, a full update under the instance lock, and a second copy turned away.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "instancelock.h"
#include "platform/cp949.h"
#include "startup.h"
#include "testserver.h"

namespace updater {
namespace {

using test::ReadFile;

class StartupTest : public ::testing::Test {
  protected:
    // A fresh context is built on every call from the fixture's log, boxes, sleeper and lock
    // folder, so counters and answers changed between two runs in one test take effect on the next
    // run.
    StartupResult Run(const ServerUrls& urls, UpdateCheck& checker) {
        StartupContext ctx{checker, log, boxes, sleeper, urls, lockDir.path(), {}, {}, {}};
        // Each history run is counted and returns historyAnswer; setting it to false makes the
        // next run behave as a cancelled update.
        ctx.runHistory = [this] {
            ++historyRuns;
            return historyAnswer;
        };
        ctx.stopClient = [this] { ++stops; };
        // The client start is counted and returns a fixed pid, so the result can report a started
        // client without any real process.
        ctx.startClient = [this] {
            ++starts;
            return pid_t{4242};
        };
        return RunStartup(ctx);
    }
    // These overloads default to the fixture's checker and to URLs for the fixture's server, so a
    // test passes only what it changes.
    StartupResult Run(const ServerUrls& urls) { return Run(urls, app); }
    StartupResult Run() { return Run(UrlsFor(server.HostPort())); }

    // The log is written in CP949, so it is converted back to UTF-8 before the Korean lines are
    // compared.
    std::string Log() {
        return platform::Cp949ToUtf8(ReadFile(dir.path() + "Log_Update/201405/2014-05-07.log"));
    }
    // The separator before the message and the CRLF after it make this match whole messages only,
    // so a short line cannot match inside a longer one.
    bool Logged(const std::string& line) { return Log().find("] - " + line + "\r\n") != std::string::npos; }

    test::TestServer server;
    test::TempDir dir;
    test::TempDir lockDir;
    // A fixed clock keeps the log file name and every stamp the same on each run.
    FixedWallClock clock{{2014, 5, 7, 9, 3, 5, 42}};
    UpdateLog log{dir.path(), clock};
    UpdateCheck app{{dir.path(), "TrovanexIU"}};
    test::ScriptedBoxes boxes;
    test::RecordingSleeper sleeper;
    bool historyAnswer = true;
    int historyRuns = 0, stops = 0, starts = 0;
};

// The list holds only its caption line and no entries, so the client starts straight away, with no
// dialog, no box and no stop.
TEST_F(StartupTest, NothingToUpdateStartsTheClientWithoutAWindow) {
    server.Put("tessaroCustPC.list", "caption|1|2\n\n");
    StartupResult r = Run();
    EXPECT_EQ(r.attempts, 1);
    EXPECT_FALSE(r.historyShown);
    EXPECT_TRUE(r.clientStarted);
    EXPECT_EQ(historyRuns + stops, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(Logged("업데이트 파일 없음"));
    EXPECT_TRUE(Logged("========================= 프로그램 시작 ========================="));
    EXPECT_TRUE(Logged("========================= 프로그램 종료 ========================="));
}

// Three Yes answers give three retries, each after a one-second pause; the fourth failure ends
// with a closing box under the app caption, so attempts is one more than the answers given.
TEST_F(StartupTest, NoConnectionRetriedThreeTimesMakesFourAttempts) {
    const test::RefusingPort refusing;
    boxes.answers = {MbResult::Yes, MbResult::Yes, MbResult::Yes};
    StartupResult r = Run(UrlsFor("127.0.0.1:" + std::to_string(refusing.port())));
    EXPECT_EQ(r.attempts, 4);
    EXPECT_EQ(starts, 0);
    ASSERT_EQ(boxes.shown.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes.shown[i].text, "인터넷이 연결되어 있지 않습니다.\n다시 시도 하시겠습니까?");
        EXPECT_EQ(boxes.shown[i].caption, "업데이트");
        EXPECT_EQ(boxes.shown[i].buttons, MbButtons::YesNo);
    }
    EXPECT_EQ(boxes.shown[3].text, "인터넷을 연결한 후 다시시도 하십시오.");
    EXPECT_EQ(boxes.shown[3].caption, kAppCaption);
    EXPECT_TRUE(Logged("업데이트 버전 파일 확인 - 다시시도 3"));
    EXPECT_TRUE(Logged("업데이트 버전 파일 확인 실패 - 인터넷이 연결되어 있지 않습니다."));
    EXPECT_EQ(std::count(sleeper.pauses.begin(), sleeper.pauses.end(), 1000), 3);
}

// A refused port and a listener that never answers both lead to the same retry question with a
// warning icon, while the log line tells them apart. The one-second stall limit keeps the silent
// case short, and answering No ends after one attempt without starting the client.
TEST_F(StartupTest, TimeOutOrNoConnectionAsksTheSameQuestionAndNoEndsWithoutTheClient) {
    const test::RefusingPort refusing;
    const test::SilentListener silent;
    HttpTimeouts quick;
    quick.stallSeconds = 1;
    UpdateCheck impatient({dir.path(), "TrovanexIU"}, quick);
    struct Case {
        int port;
        std::string logLine;
    } cases[] = {
        {refusing.port(), "업데이트 버전 파일 확인 실패 - 인터넷이 연결되어 있지 않습니다."},
        {silent.port(), "업데이트 버전 파일 확인 실패 - 인터넷 로딩 시간이 초과하였습니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logLine);
        // The fixture is shared by both cases, so the shown boxes are cleared and the answer set
        // again each time; starts stays zero across both.
        boxes.shown.clear();
        boxes.answers = {MbResult::No};
        StartupResult r = Run(UrlsFor("127.0.0.1:" + std::to_string(c.port)), impatient);
        EXPECT_EQ(r.attempts, 1);
        EXPECT_EQ(starts, 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "인터넷이 연결되어 있지 않습니다.\n다시 시도 하시겠습니까?");
        EXPECT_EQ(boxes.shown[0].icon, MbIcon::Warning);
        EXPECT_TRUE(Logged(c.logLine));
        EXPECT_TRUE(Logged("업데이트 취소"));
    }
}

// A missing list (HTTP 404) and an empty published list both end at once in the stop box carrying
// the error code, with no retry question.
TEST_F(StartupTest, OtherErrorsShowTheErrorBoxAndEnd) {
    struct Case {
        bool publishEmpty;
        int code;
    } cases[] = {{false, 404}, {true, kEmptyListError}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        boxes.shown.clear();
        // The first case runs before anything is put, so the server answers 404; the second then
        // publishes an empty list.
        if (c.publishEmpty) server.Put("tessaroCustPC.list", "");
        StartupResult r = Run();
        EXPECT_EQ(r.attempts, 1);
        EXPECT_EQ(starts, 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  "업데이트 파일 목록을 가져오는데 실패했습니다.\n에러코드 : " + std::to_string(c.code));
        EXPECT_EQ(boxes.shown[0].icon, MbIcon::Stop);
        EXPECT_TRUE(Logged("업데이트 버전 파일 확인 실패 - 에러코드 " + std::to_string(c.code)));
    }
}

// A caption line and two entries lead to the history dialog, one stop of the running client and
// one start. The lock check afterwards shows the updater released the lock once the run ended,
// since a new lock acquires it.
TEST_F(StartupTest, UpdateRunsUnderTheLockAndDecidesTheStart) {
    server.Put("tessaroCustPC.list", "cap\na|1|1\nb|1|2\n");
    StartupResult r = Run();
    EXPECT_TRUE(r.historyShown);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(Logged("업데이트 파일 - 2 개"));
    EXPECT_TRUE(Logged("업데이트 종료"));
    // The lock is released once the history dialog has closed.
    EXPECT_EQ(InstanceLock(kInstanceLockName, lockDir.path()).state(), InstanceLock::State::Acquired);

    // The same list runs again with the dialog declining, so starts stays at one from the first
    // run.
    historyAnswer = false;
    r = Run();
    EXPECT_EQ(starts, 1) << "a cancelled update does not start the client";
    EXPECT_TRUE(Logged("업데이트 강제취소"));
}

// The lock is held here before the run, so RunStartup finds another copy running: it shows the
// warning box and neither shows the history nor stops or starts the client.
TEST_F(StartupTest, SecondCopyIsTurnedAway) {
    server.Put("tessaroCustPC.list", "cap\na|1|1\n");
    InstanceLock first(kInstanceLockName, lockDir.path());
    ASSERT_EQ(first.state(), InstanceLock::State::Acquired);
    StartupResult r = Run();
    EXPECT_FALSE(r.historyShown);
    EXPECT_EQ(stops + starts, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "트로바넥스가 현재 실행 중 입니다.\n업데이트 하시려면 트로바넥스 프로그램을 종료 하신 후 다시 "
              "실행하세요.");
    EXPECT_EQ(boxes.shown[0].icon, MbIcon::Warning);
}

}  // namespace
}  // namespace updater
