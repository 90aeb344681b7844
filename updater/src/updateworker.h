#pragma once
// The update worker: downloads every entry that needs it, puts it in place, rewrites the version file
// from the entries that are kept, and reports each step to the window and the log.
#include <atomic>
#include <string>

#include "messageboxes.h"
#include "sleeper.h"
#include "updatecheck.h"
#include "updatelog.h"
#include "updateview.h"

namespace updater {

struct UpdateJob {
    UpdateCheck& app;
    std::string versionFileName;
    std::string baseUrl;
    const std::atomic<int>& cancelFlag;  // 1: stop before the next entry
    UpdateView& view;
    UpdateLog& log;
    Sleeper& sleeper;
    MessageBoxes& boxes;
};

// Runs to the end (or the cancellation) and calls view.Close() once. Returns 0.
int UpdateThreadProc(const UpdateJob& job);

}  // namespace updater
