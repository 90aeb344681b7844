#pragma once
// The updater's shared state for one run: where it lives, and the server's file list compared with the
// local version file.
#include <string>

#include "filelist.h"
#include "httpsession.h"
#include "programlocation.h"

namespace updater {

// The code of an empty list: the Windows "reached the end of the file" number (ERROR_HANDLE_EOF).
inline constexpr int kEmptyListError = 38;

class UpdateCheck {
  public:
    explicit UpdateCheck(ProgramLocation location, HttpTimeouts timeouts = {})
        : location_(std::move(location)), timeouts_(timeouts) {}

    // Fetches the list, reads the version file and marks what needs an update. False when the list
    // could not be fetched or was empty; LastError() then tells why (a WinINet number or HTTP status).
    bool CheckUpdateFiles(const std::string& listUrl, const std::string& versionFileName);

    int LastError() const { return lastError_; }
    const std::string& ProgramFolder() const { return location_.folder; }
    const std::string& OwnFileName() const { return location_.fileName; }
    const std::string& ListCaption() const { return list_.caption; }
    std::vector<UpdateFileInfo>& Entries() { return list_.entries; }
    const std::vector<UpdateFileInfo>& Entries() const { return list_.entries; }
    std::int64_t TotalSize() const { return list_.totalSize; }
    int UpdateCount() const { return list_.updateCount; }
    const HttpTimeouts& Timeouts() const { return timeouts_; }

  private:
    ProgramLocation location_;
    HttpTimeouts timeouts_;
    FileList list_;
    int lastError_ = 0;
};

}  // namespace updater
