#pragma once
#include <string>

namespace updater {

struct UrlParts {
    std::string host;
    int port = 80;
    std::string path;  // without its leading "/"
};

// "http://host:port/a/b" → host, port, "a/b"; the scheme is optional and the port defaults to 80.
UrlParts SplitUrl(const std::string& url);

}  // namespace updater
