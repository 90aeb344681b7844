#pragma once
// What every screen needs from the main window, handed to its constructor in one piece. The main
// window owns all of it and outlives every screen.
#include <string>

#include "app/appfonts.h"
#include "app/basicdata.h"
#include "app/messageboxes.h"
#include "app/nettargets.h"
#include "app/pendingrequests.h"
#include "app/servicecaller.h"
#include "zelvorin_net.h"

namespace app {

struct AppContext {
    // Read through the main window: null once the connection has been freed at close, so a page that
    // still runs code while the window goes never reaches a freed handle.
    const NetHandle& handle;
    const LoginInfo& login;
    SessionRecord& session;  // the account tab writes its changes back here
    const BasicData& tables;
    MessageBoxes& boxes;
    ServiceCaller& service;
    PendingRequests& pending;
    NetTargets& targets;
    const AppFonts& fonts;
    std::string workFolder;  // ends with '/'; base of the settings file and the export folders
};

}  // namespace app
