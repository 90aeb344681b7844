#pragma once
// The updater's one pass: check the list (with the user's retries), guard against a second copy, stop
// the client, run the history dialog (which runs the update), and start the client.
#include <sys/types.h>

#include <functional>
#include <string>

#include "messageboxes.h"
#include "serverurls.h"
#include "sleeper.h"
#include "updatecheck.h"
#include "updatelog.h"

namespace updater {

struct StartupContext {
    UpdateCheck& app;
    UpdateLog& log;
    MessageBoxes& boxes;
    Sleeper& sleeper;
    ServerUrls urls;
    std::string lockFolder;              // empty: the user's runtime folder
    std::function<bool()> runHistory;    // the history dialog; true when it ended with OK
    std::function<void()> stopClient;    // stops a running client
    std::function<pid_t()> startClient;  // starts the client; its pid or 0
};

struct StartupResult {
    int attempts = 0;  // list fetches made
    bool historyShown = false;
    bool clientStarted = false;
};

StartupResult RunStartup(const StartupContext& ctx);

inline constexpr const char* kNotCompletedText = "업데이트가 완료되지 않았습니다.";

}  // namespace updater
