/*
 * Splits an executable path at its last '/' into a folder that keeps the slash and a file name.
 * "/opt/u/upd" gives "/opt/u/" and "upd"; a path without '/' gives both empty.
 */
#include "programlocation.h"

#include <unistd.h>

namespace updater {

ProgramLocation LocationOfPath(const std::string& executablePath) {
    auto slash = executablePath.rfind('/');
    if (slash == std::string::npos) return {};
    return {executablePath.substr(0, slash + 1), executablePath.substr(slash + 1)};
}

ProgramLocation RunningProgramLocation() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return LocationOfPath(std::string(buf, static_cast<std::size_t>(n)));
}

}  // namespace updater
