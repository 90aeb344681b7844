#pragma once
// Download of one listed file into "<target>.tmp" and its move into place.
#include <cstdint>
#include <functional>
#include <string>

#include "httpsession.h"
#include "updatefileinfo.h"

namespace updater {

struct EntryResult {
    bool ok = false;
    std::string logLine;     // UTF-8
    std::string statusText;  // empty on success
};

struct EntryPlace {
    std::string programFolder;  // ends with "/"
    std::string ownFileName;    // the updater itself: replaced through its ".bak" name
    std::string basePath;       // absolute request path of the file folder, ending with "/"
};

EntryResult DownloadEntry(HttpSession& session, const EntryPlace& place, const UpdateFileInfo& entry,
                          const std::function<void(std::int64_t received)>& progress);

// Rename that fails when `to` exists (used for the updater's own file).
bool RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace updater
