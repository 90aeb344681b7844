#pragma once
// The two line formats the updater reads: the local version file ("name|version" lines) and the
// server's file list (a caption line, then "name|version|size[|sha256]" lines). Both are split the same
// way: CR dropped, LF and "," end a piece, pieces trimmed at both ends, empty pieces skipped.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "updatefileinfo.h"

namespace updater {

using VersionMap = std::map<std::string, std::string>;

struct FileList {
    std::string caption;
    std::vector<UpdateFileInfo> entries;
    std::int64_t totalSize = 0;  // listed sizes of the entries that need an update
    int updateCount = 0;
};

VersionMap ParseVersionText(std::string_view text);
FileList ParseServerList(std::string_view text, const VersionMap& local);

// The bytes of the version file for the entries whose keep flag is set.
std::string VersionFileBytes(const std::vector<UpdateFileInfo>& entries);

}  // namespace updater
