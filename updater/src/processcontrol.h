#pragma once
// Stopping a running client before files are replaced, and starting it when the updater is done.
#include <sys/types.h>

#include <functional>
#include <string>

#include "sleeper.h"
#include "updatelog.h"

namespace updater {

#ifdef _WIN32
inline constexpr const char* kClientProgramName = "Zelvorin.exe";
#else
inline constexpr const char* kClientProgramName = "Zelvorin";
#endif

// Kills (SIGKILL) the first other live process of this user, in process-id order, whose executable name
// equals programName ignoring case, then pauses 1000 ms. `consider` narrows the candidates (tests keep the
// search to their own children); by default every process counts. Returns the stopped pid or 0.
pid_t StopRunningClient(const std::string& programName, Sleeper& sleeper,
                        const std::function<bool(pid_t)>& consider = {});

// Starts programFolder + kClientProgramName detached (own session), in the current working folder.
// Returns its pid, or 0 when it could not be started (logged only).
pid_t StartClient(const std::string& programFolder, UpdateLog& log);

}  // namespace updater
