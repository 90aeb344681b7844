/*
 * Builds the list, history and file-folder URLs under one fixed server path. The server comes from
 * the environment, or from the compile-time default when the variable is unset or empty.
 */
#include "serverurls.h"

#include <cstdlib>

#ifndef TROVANEX_UPDATE_SERVER_DEFAULT
#define TROVANEX_UPDATE_SERVER_DEFAULT "127.0.0.1:80"
#endif

namespace updater {

ServerUrls UrlsFor(const std::string& hostPort) {
    const std::string base = "http://" + hostPort + "/vsq/_update_quick/";
    return {base + "tessaroCustPC.list", base + "tessaroCustPC_history.list", base + "tessaroCustPC/"};
}

std::string ConfiguredServer() {
    const char* env = std::getenv("TROVANEX_UPDATE_SERVER");
    return env && *env ? env : TROVANEX_UPDATE_SERVER_DEFAULT;
}

}  // namespace updater
