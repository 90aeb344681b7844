/*
 * Finds the client by scanning /proc and kills it, or spawns it in a new session.
 * StopRunningClient walks numeric /proc entries in ascending pid order and skips its own pid, pids
 * the filter rejects, other users' processes, name mismatches and zombies. It kills the first
 * match, then pauses through the injected Sleeper. StartClient joins the folder and
 * kClientProgramName, and logs the attempt and any spawn error.
 */
#include "processcontrol.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "text.h"

extern char** environ;

namespace updater {
namespace {

std::vector<pid_t> ProcessIds() {
    std::vector<pid_t> pids;
    if (DIR* dir = ::opendir("/proc")) {
        while (dirent* d = ::readdir(dir)) {
            char* end = nullptr;
            long pid = std::strtol(d->d_name, &end, 10);
            // Only an all-digit name parses to its terminator, so entries such as "self" or "sys"
            // are skipped, as is pid 0.
            if (end && *end == '\0' && pid > 0) pids.push_back(static_cast<pid_t>(pid));
        }
        ::closedir(dir);
    }
    // readdir gives no order, and sorting makes "the first match" mean the lowest pid.
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A process already killed but not yet reaped still carries its name; it is no running client.
bool IsZombie(pid_t pid) {
    std::string stat = ReadFirstLine("/proc/" + std::to_string(pid) + "/stat");
    auto paren = stat.rfind(')');
    // The state letter sits two past the last ')'. Searching from the end keeps a command name
    // containing ')' from misleading it: in "12 (a)b) Z …" the last ')' is followed by " Z".
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

bool HasName(pid_t pid, const std::string& name) {
    const std::string base = "/proc/" + std::to_string(pid);
    // Another user's client is not ours to stop, and must not hide ours from the search.
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return false;
    // comm may hold a name the kernel truncated, so a miss falls through to the exe link.
    if (EqualsIgnoringAsciiCase(ReadFirstLine(base + "/comm"), name)) return true;
    char buf[4096];
    ssize_t n = ::readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
    if (n <= 0) return false;
    std::string exe(buf, static_cast<std::size_t>(n));
    const std::string deleted = " (deleted)";
    // A replaced or removed executable reads as "path (deleted)". Stripping that suffix still
    // matches a client whose file was just replaced.
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.resize(exe.size() - deleted.size());
    // With no '/' in the link, rfind gives npos and npos + 1 wraps to 0, so the whole link is
    // compared.
    return EqualsIgnoringAsciiCase(exe.substr(exe.rfind('/') + 1), name);
}

}  // namespace

pid_t StopRunningClient(const std::string& programName, Sleeper& sleeper,
                        const std::function<bool(pid_t)>& consider) {
    const pid_t self = ::getpid();
    for (pid_t pid : ProcessIds()) {
        if (pid == self || (consider && !consider(pid))) continue;
        if (!HasName(pid, programName) || IsZombie(pid)) continue;
        // A failed kill ends the search with 0 instead of trying later candidates.
        if (::kill(pid, SIGKILL) != 0) return 0;
        sleeper.Sleep(1000);
        return pid;
    }
    return 0;
}

pid_t StartClient(const std::string& programFolder, UpdateLog& log) {
    const std::string path = programFolder + kClientProgramName;
    log.WriteF("트로바넥스대리 프로그램 실행 : %s", path.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // POSIX_SPAWN_SETSID gives the client its own session, detached from the updater's.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<char> arg0(path.begin(), path.end());
    arg0.push_back('\0');
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    // rc is an errno-style code from posix_spawn, and pid means something only when rc is 0.
    int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        log.WriteF("프로그램 실행 오류: %d", rc);
        return 0;
    }
    return pid;
}

}  // namespace updater
