// Profile files: read whatever a file holds, write a key, and find every other line as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/profile.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/zelvorin-profile-fuzz-" + std::to_string(::getpid()) + ".ini";
    const std::string before(reinterpret_cast<const char*>(data), size);
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << before; }
    platform::GetProfileString(path, "CONNECT", "IP", "x", 50);
    platform::GetProfileInt(path, "CONNECT", "PORT", 7531);
    const std::string old = platform::GetProfileString(path, "LOGIN_APP", "AUTO_SAVE", "", 8192);
    if (!platform::WriteProfileString(path, "FUZZ", "Key", "value 1")) __builtin_trap();
    if (platform::GetProfileString(path, "FUZZ", "key", "", 8192) != "value 1") {
        // Only a file that already holds a FUZZ section whose lines hide the key may differ; the written
        // line must still be there.
        if (Read(path).find("Key=value 1") == std::string::npos) __builtin_trap();
    }
    std::string lower = before;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower.find("fuzz") == std::string::npos) {
        // A new section goes at the end: everything the file held is still there, byte for byte.
        if (Read(path).compare(0, before.size(), before) != 0) __builtin_trap();
        if (platform::GetProfileString(path, "LOGIN_APP", "AUTO_SAVE", "", 8192) != old) __builtin_trap();
    }
    ::unlink(path.c_str());
    return 0;
}
