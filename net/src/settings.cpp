/*
 * Builds the server address from the CONNECT section of the settings file on each call. Only the
 * IP can be replaced by the caller.
 */
#include "settings.h"

#include "platform/profile.h"

namespace znet {

ServerAddress ResolveServerAddress(const std::string& iniPath, int portOffset, const char* serverOverride) {
    ServerAddress address;
    address.ip = serverOverride ? std::string(serverOverride)
                                : platform::GetProfileString(iniPath, "CONNECT", "IP", kDefaultServerIp, 50);
    address.port = platform::GetProfileInt(iniPath, "CONNECT", "PORT", kDefaultServerPort);
    // A zero or negative offset leaves PORT as the file gave it.
    if (portOffset > 0) address.port += portOffset;
    return address;
}

}  // namespace znet
