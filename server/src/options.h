#pragma once
// Command-line options of order-server.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct ServerOptions {
    std::string listen = "127.0.0.1";
    int port = 7531;
    std::string db = "order-server.db";
    std::string clientVersion = "14031";
    std::size_t partRows = 500;
    std::size_t dbConnections = 10;
    std::int64_t dispatchSeconds = 60;
    std::string updateRoot;
    int httpPort = 8080;
    bool help = false;
};

// nullopt with `error` set for an unknown option, a missing or bad value.
std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* UsageText();

}  // namespace server
