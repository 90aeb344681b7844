#pragma once
#include <string>

namespace updater {

struct ServerUrls {
    std::string list;     // the file list
    std::string history;  // the update notes
    std::string files;    // the folder of the files, ending with "/"
};

// hostPort: "host:port" (or "host" for port 80).
ServerUrls UrlsFor(const std::string& hostPort);

// TROVANEX_UPDATE_SERVER when set, else the address built into the program.
std::string ConfiguredServer();

}  // namespace updater
