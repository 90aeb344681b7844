#pragma once
// What every screen needs from the main window, handed to its constructor in one piece. The main
// window owns all of it and outlives every screen.
#include <string>

#include "core/appfonts.h"
#include "core/basicdata.h"
#include "core/messageboxes.h"
#include "core/services.h"
#include "zelvorin_net.h"

namespace core {

struct AppContext {
    const LoginInfo& login;
    SessionRecord& session;  // the account tab writes its changes back here
    const BasicData& tables;
    MessageBoxes& boxes;
    Services&
        service;  // requests to the server; after the connection has closed they fail as transport failures
    const AppFonts& fonts;
    std::string workFolder;  // ends with '/'; base of the settings file and the export folders
};

}  // namespace core
