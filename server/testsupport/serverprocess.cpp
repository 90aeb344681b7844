/*
 * Runs the server binary as a child process on ephemeral ports and learns the chosen ports from
 * its standard output. Start builds the argument list, points the child's stdout at a
 * close-on-exec pipe and its stderr at a log file or /dev/null. It then reads a line beginning
 * "listening ", and also one beginning "http " when --update-root is among the extra arguments;
 * each line's last word is the port. Stop signals the child and reaps it, and the destructor kills
 * a child that is still running.
 */
#include "serverprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

// One line from the pipe, byte by byte so that nothing after it is consumed.
bool ReadLine(int fd, std::string& line) {
    line.clear();
    char c;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') return true;
        line.push_back(c);
    }
    return false;
}

// Gives 0 unless the line starts with the word and a space; otherwise it gives atoi of the text
// after the last space, so "listening 41235" gives 41235.
int PortOf(const std::string& line, const char* word) {
    std::string prefix = std::string(word) + " ";
    if (line.rfind(prefix, 0) != 0) return 0;
    auto space = line.rfind(' ');
    return std::atoi(line.c_str() + space + 1);
}

}  // namespace

ServerProcess::~ServerProcess() {
    if (pid_ > 0) Stop(SIGKILL);
}

bool ServerProcess::Start(const std::string& binary, const std::string& dbPath,
                          const std::vector<std::string>& extraArgs, const std::string& logPath) {
    std::vector<std::string> args{binary, "--port", "0", "--db", dbPath};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    bool wantsHttp = false;
    for (const auto& a : extraArgs) wantsHttp = wantsHttp || a == "--update-root";
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // O_CLOEXEC keeps both ends out of the child; only the copy made onto stdout survives the
    // exec.
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (logPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        pid_ = -1;
        return false;
    }
    std::string line;
    bool ok = ReadLine(out[0], line) && (port_ = PortOf(line, "listening")) > 0;
    if (ok && wantsHttp) ok = ReadLine(out[0], line) && (httpPort_ = PortOf(line, "http")) > 0;
    ::close(out[0]);
    if (!ok) {
        Stop(SIGKILL);
        return false;
    }
    return true;
}

int ServerProcess::Stop(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the child is always reaped before pid_ is
    // reset.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}
