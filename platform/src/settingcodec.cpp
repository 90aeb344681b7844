/*
 * Turns bytes into letters from A to P and back, two letters per byte, so that arbitrary bytes can
 * be stored as plain text.
 */
#include "platform/settingcodec.h"

namespace platform {

std::string EncodeSetting(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The low nibble goes first: byte 0x3F becomes "PD", that is 'A'+15 followed by 'A'+3.
        out.push_back(static_cast<char>('A' + (b & 0x0F)));
        out.push_back(static_cast<char>('A' + (b >> 4)));
    }
    return out;
}

std::optional<std::string> DecodeSetting(std::string_view letters) {
    const std::size_t pairs = letters.size() / 2;
    // Text shorter than two letters gives nullopt, and any letter outside A..P rejects the whole
    // text.
    if (pairs == 0) return std::nullopt;
    std::string out;
    out.reserve(pairs);
    for (std::size_t i = 0; i < pairs; ++i) {
        const char low = letters[2 * i];
        const char high = letters[2 * i + 1];
        if (low < 'A' || low > 'P' || high < 'A' || high > 'P') return std::nullopt;
        out.push_back(static_cast<char>((high - 'A') * 16 + (low - 'A')));
    }
    return out;
}

}  // namespace platform
