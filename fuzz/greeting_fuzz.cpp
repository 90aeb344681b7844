// The server's greeting and the login digest built from it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/login.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto greeting = protocol::ParseGreeting(bytes)) {
        const std::string digest = protocol::LoginDigest(greeting->challenge, "demo", "demo1234");
        if (digest.size() != 32) __builtin_trap();
        protocol::BuildLoginRequest("1000", "demo", digest);
        // What we would send as a greeting reads back as itself.
        if (greeting->challenge.find('\x01') == std::string::npos &&
            greeting->serverVersion.find('\0') == std::string::npos) {
            auto again = protocol::ParseGreeting(
                protocol::BuildGreeting(greeting->challenge, greeting->serverVersion));
            if (!again || again->challenge != greeting->challenge ||
                again->serverVersion != greeting->serverVersion)
                __builtin_trap();
        }
    }
    return 0;
}
