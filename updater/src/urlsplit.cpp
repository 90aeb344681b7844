/*
 * Splits a URL into host, port and path by plain string search, with no checks on the parts.
 */
#include "urlsplit.h"

namespace updater {

UrlParts SplitUrl(const std::string& url) {
    std::string rest = url;
    if (auto scheme = rest.find("://"); scheme != std::string::npos) rest.erase(0, scheme + 3);
    UrlParts parts;
    const auto colon = rest.find(':');
    const auto slash = rest.find('/');
    // A colon counts as a port only when it comes before the first slash.
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
        parts.host = rest.substr(0, colon);
        int port = 0;
        // Reads digits up to the first non-digit; "host:" gives port 0.
        for (std::size_t i = colon + 1; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
            port = port * 10 + (rest[i] - '0');
            if (port > 65535) break;
        }
        parts.port = port;
    } else {
        // With no slash, substr(0, npos) takes the whole rest as host.
        parts.host = rest.substr(0, slash);
    }
    if (slash != std::string::npos) parts.path = rest.substr(slash + 1);
    return parts;
}

}  // namespace updater
