/*
 * Holds the text helpers: printf-style formatting, UTF-8 to CP949 conversion that falls back
 * character by character, a code-point prefix and an ASCII-only case-insensitive comparison.
 * Malformed UTF-8 is walked one byte at a time, so no loop stalls.
 */
#include "text.h"

#include <cstdarg>
#include <cstdio>

#include "platform/cp949.h"

namespace updater {

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    // A first pass with a null buffer only measures. It uses up args, so the copy again feeds the
    // second pass. A result of 0 or less (an empty text or a format error) returns an empty
    // string.
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        // One extra byte for vsnprintf's terminator, then the string is cut back to n.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

namespace {

std::size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    // A continuation byte or an invalid lead counts as one byte, so every walk advances.
    return 1;
}

}  // namespace

std::string Cp949Lenient(std::string_view utf8) {
    // The whole text is tried first. Only when that fails is each character converted alone, and a
    // character with no CP949 code becomes "?".
    if (auto whole = platform::Utf8ToCp949(utf8)) return *whole;
    std::string out;
    while (!utf8.empty()) {
        // min keeps a sequence cut short at the end of the text from reaching past it.
        std::size_t len = std::min(Utf8Length(static_cast<unsigned char>(utf8[0])), utf8.size());
        auto one = platform::Utf8ToCp949(utf8.substr(0, len));
        out += one ? *one : std::string("?");
        utf8.remove_prefix(len);
    }
    return out;
}

std::string_view Utf8Prefix(std::string_view utf8, std::size_t maxChars) {
    std::size_t pos = 0;
    // maxChars 0 gives an empty view, and a text with fewer characters comes back whole.
    for (std::size_t chars = 0; pos < utf8.size() && chars < maxChars; ++chars)
        pos += std::min(Utf8Length(static_cast<unsigned char>(utf8[pos])), utf8.size() - pos);
    return utf8.substr(0, pos);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace updater
