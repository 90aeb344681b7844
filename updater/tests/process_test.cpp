/*
 * Covers process control with real child processes. StopRunningClient is run against copies of
 * /bin/sleep under chosen names, and a filter keeps it to this test's processes. StartClient runs
 * a shell script that reports its working folder and session. InstanceLock is taken twice on the
 * same name and folder to check that only one holder exists at a time.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "fakes.h"
#include "instancelock.h"
#include "platform/cp949.h"
#include "processcontrol.h"
#include "testserver.h"

// posix_spawn gets the current environment through this.
extern char** environ;

namespace updater {
namespace {

// argv points into path and args; args is taken by value so data() is writable, and the strings
// only need to live through the call.
pid_t Spawn(const std::string& path, std::vector<std::string> args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// Waits for the process to end; its signal number, or -1 when it exited.
int Reap(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Gives -1 for a normal exit, whatever the exit code.
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

bool Alive(pid_t pid) {
    // With WNOHANG, 0 means the child is still running; a child that has ended is reaped here.
    return ::waitpid(pid, nullptr, WNOHANG) == 0;
}

TEST(StopRunningClient, StopsOnlyTheFirstProcessOfThatNameIgnoringCase) {
    test::TempDir dir;
    const std::string client = dir.path() + "ZELVORIN";
    const std::string other = dir.path() + "sleeper";
    std::filesystem::copy_file("/bin/sleep", client);
    std::filesystem::copy_file("/bin/sleep", other);
    pid_t unrelated = Spawn(other, {"30"});
    pid_t a = Spawn(client, {"30"});
    pid_t b = Spawn(client, {"30"});
    const std::set<pid_t> ours{unrelated, a, b};
    test::RecordingSleeper sleeper;

    // The filter keeps other processes of that name untouched. The name is given in a different
    // case from the file name.
    pid_t stopped = StopRunningClient("Zelvorin", sleeper, [&](pid_t p) { return ours.count(p) > 0; });
    // Of the two matches, the lower process id is the one stopped.
    EXPECT_EQ(stopped, std::min(a, b));
    EXPECT_EQ(Reap(stopped), SIGKILL);
    const pid_t survivor = stopped == a ? b : a;
    EXPECT_TRUE(Alive(survivor));
    EXPECT_TRUE(Alive(unrelated));
    // One 1000 ms pause follows the kill.
    EXPECT_EQ(sleeper.pauses, std::vector<int>{1000});

    // With no match it returns 0 and adds no pause.
    EXPECT_EQ(StopRunningClient("Zelvorin", sleeper, [&](pid_t p) { return p == unrelated; }), 0);
    EXPECT_EQ(sleeper.pauses.size(), 1u);
    for (pid_t p : {survivor, unrelated}) {
        ::kill(p, SIGKILL);
        Reap(p);
    }
}

TEST(StartClient, StartsDetachedInTheWorkingFolderAndLogsFailures) {
    test::TempDir dir;
    test::TempDir work;
    FixedWallClock clock({2014, 5, 7, 9, 3, 5, 42});
    UpdateLog log(dir.path(), clock);
    const std::string script = dir.path() + kClientProgramName;
    // The script writes its working folder and its session id beside itself. A session id equal to
    // its own pid shows it leads a new session.
    test::WriteFile(script, "#!/bin/sh\npwd > \"$0.out\"\nps -o sid= -p $$ | tr -d ' ' >> \"$0.out\"\n");
    ::chmod(script.c_str(), 0755);

    const std::string oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    pid_t pid = StartClient(dir.path(), log);
    std::filesystem::current_path(oldCwd);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Reap(pid), -1);
    std::string out = test::ReadFile(script + ".out");
    // TempDir paths end in a slash, but pwd prints none.
    std::string workNoSlash = work.path().substr(0, work.path().size() - 1);
    EXPECT_EQ(out, workNoSlash + "\n" + std::to_string(pid) + "\n")
        << "own session, inherited working folder";

    test::TempDir empty;
    UpdateLog log2(empty.path(), clock);
    // A missing program gives 0. The log gets the path tried and error 2, the errno for a missing
    // file, with the line ending in CR LF.
    EXPECT_EQ(StartClient(empty.path(), log2), 0);
    std::string text =
        platform::Cp949ToUtf8(test::ReadFile(empty.path() + "Log_Update/201405/2014-05-07.log"));
    EXPECT_NE(text.find("트로바넥스대리 프로그램 실행 : " + empty.path() + kClientProgramName),
              std::string::npos);
    EXPECT_NE(text.find("프로그램 실행 오류: 2\r\n"), std::string::npos);
}

TEST(InstanceLock, OneHolderAtATime) {
    test::TempDir dir;
    // Held in a unique_ptr so it can be released mid-test. While it lives, a second lock reports
    // HeldElsewhere, and after reset a new one is Acquired.
    auto first = std::make_unique<InstanceLock>(kInstanceLockName, dir.path());
    EXPECT_EQ(first->state(), InstanceLock::State::Acquired);
    EXPECT_EQ(InstanceLock(kInstanceLockName, dir.path()).state(), InstanceLock::State::HeldElsewhere);
    first.reset();
    EXPECT_EQ(InstanceLock(kInstanceLockName, dir.path()).state(), InstanceLock::State::Acquired);
}

}  // namespace
}  // namespace updater
