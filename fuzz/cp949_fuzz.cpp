// CP949 both ways: any bytes decode to valid UTF-8, and a text that converts comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cp949.h"

namespace {

bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = platform::Cp949ToUtf8(bytes);
    if (!ValidUtf8(utf8)) __builtin_trap();
    // Bytes that decode without a replacement character are CP949 text: they encode back to themselves.
    if (utf8.find("\xEF\xBF\xBD") == std::string::npos) {
        auto back = platform::Utf8ToCp949(utf8);
        if (!back || *back != bytes) __builtin_trap();
    }
    // The same bytes taken as UTF-8.
    if (auto cp = platform::Utf8ToCp949(bytes)) {
        if (platform::Cp949ToUtf8(*cp) != bytes) __builtin_trap();
    }
    const std::string_view prefix = platform::Cp949Prefix(bytes, size / 2);
    if (prefix.size() > size / 2) __builtin_trap();
    return 0;
}
