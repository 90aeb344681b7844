#pragma once
// Where the connection goes: "Trovanex.ini", section "CONNECT", read again on every connect.
#include <string>

namespace znet {

inline constexpr const char* kSettingsFile = "Trovanex.ini";
inline constexpr const char* kDefaultServerIp = "127.0.0.1";
inline constexpr int kDefaultServerPort = 7531;

struct ServerAddress {
    std::string ip;
    long long port = 0;  // wide, so that an absurd PORT plus the offset cannot overflow before the check
};

// serverOverride (may be null) replaces the IP of the file; portOffset > 0 is added to PORT.
ServerAddress ResolveServerAddress(const std::string& iniPath, int portOffset, const char* serverOverride);

}  // namespace znet
