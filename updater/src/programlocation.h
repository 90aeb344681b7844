#pragma once
#include <string>

namespace updater {

struct ProgramLocation {
    std::string folder;    // ends with "/"; every local file of the updater lies under it
    std::string fileName;  // the updater's own file name
};

// From /proc/self/exe; an empty folder when the path cannot be read.
ProgramLocation RunningProgramLocation();
ProgramLocation LocationOfPath(const std::string& executablePath);

}  // namespace updater
