#include "platform/cp949.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

// CP949 maps every double-byte code to one BMP character and back, so two flat tables hold it whole.
// They are filled once from the system's converter, one double-byte code at a time, and every answer
// is checked: glibc's CP949 decoder is known to misreport its position after some invalid codes
// (A2 E8 among them), so its pointer movement is never used to walk a text.
class Table {
  public:
    Table() {
        iconv_t cd = iconv_open("UTF-32LE", "CP949");
        if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP949 converter");
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x41; trail <= 0xFE; ++trail) {
                if (!IsTrail(static_cast<unsigned char>(trail))) continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                unsigned char out[8] = {};
                char* src = in;
                std::size_t srcLeft = sizeof in;
                char* dst = reinterpret_cast<char*>(out);
                std::size_t dstLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
                if (r == static_cast<std::size_t>(-1) || srcLeft != 0 || dstLeft != sizeof out - 4) continue;
                std::uint32_t cp =
                    out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24;
                if (cp < 0x80 || cp > 0xFFFF || (cp >= 0xD800 && cp < 0xE000) || encode_[cp] != 0) continue;
                std::uint16_t code = static_cast<std::uint16_t>(lead << 8 | trail);
                decode_[code & 0x7FFF] = static_cast<char16_t>(cp);
                encode_[cp] = code;
            }
        iconv_close(cd);
    }

    static bool IsTrail(unsigned char b) {
        return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
    }

    // 0 when the pair is not a CP949 character.
    char16_t Decode(unsigned char lead, unsigned char trail) const {
        return decode_[static_cast<std::uint16_t>(lead << 8 | trail) & 0x7FFF];
    }
    // 0 when CP949 has no code for the character.
    std::uint16_t Encode(std::uint32_t cp) const { return cp <= 0xFFFF ? encode_[cp] : 0; }

  private:
    std::array<char16_t, 0x8000> decode_{};
    std::array<std::uint16_t, 0x10000> encode_{};
};

const Table& Cp949Table() {
    static const Table table;
    return table;
}

// Length of the run of ASCII bytes that starts at `from`, read a word at a time.
std::size_t AsciiRun(std::string_view s, std::size_t from) {
    std::size_t i = from;
    for (std::uint64_t w; i + 8 <= s.size(); i += 8) {
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ULL) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i - from;
}

bool IsAscii(std::string_view s) {
    return AsciiRun(s, 0) == s.size();
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. Returns the code point and
// advances pos, or returns -1 for a malformed sequence.
long NextCodePoint(std::string_view s, std::size_t& pos) {
    unsigned char b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t len;
    std::uint32_t cp, min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    if (s.size() - pos < len) return -1;
    for (std::size_t i = 1; i < len; ++i) {
        unsigned char b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = cp << 6 | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return -1;
    pos += len;
    return static_cast<long>(cp);
}

}  // namespace

bool AppendCp949(std::string& out, std::string_view utf8) {
    const std::size_t before = out.size();
    // Plain ASCII goes across as it is.
    std::size_t pos = AsciiRun(utf8, 0);
    out.append(utf8.data(), pos);
    if (pos == utf8.size()) return true;
    const Table& table = Cp949Table();
    // A character never takes more bytes in CP949 than in UTF-8: room for all of it at once.
    std::size_t at = out.size();
    out.resize(at + (utf8.size() - pos));
    char* dst = out.data();
    while (pos < utf8.size()) {
        long cp = NextCodePoint(utf8, pos);
        if (cp < 0x80 && cp >= 0) {
            // A run of ASCII between the Korean: copied whole.
            dst[at++] = static_cast<char>(cp);
            const std::size_t run = AsciiRun(utf8, pos);
            std::memcpy(dst + at, utf8.data() + pos, run);
            at += run, pos += run;
            continue;
        }
        std::uint16_t code = cp < 0 ? 0 : table.Encode(static_cast<std::uint32_t>(cp));
        if (code == 0) {
            out.resize(before);
            return false;
        }
        dst[at++] = static_cast<char>(code >> 8);
        dst[at++] = static_cast<char>(code & 0xFF);
    }
    out.resize(at);
    return true;
}

std::optional<std::string> Utf8ToCp949(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    if (!AppendCp949(out, utf8)) return std::nullopt;
    return out;
}

std::string Cp949ToUtf8(std::string_view cp949) {
    if (IsAscii(cp949)) return std::string(cp949);
    const Table& table = Cp949Table();
    std::string out;
    out.reserve(cp949.size() * 3 / 2);
    for (std::size_t i = 0; i < cp949.size();) {
        unsigned char b = static_cast<unsigned char>(cp949[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // A pair that is not a character gives U+FFFD for its first byte only; the second byte is read
        // again as the start of what follows, so no valid character after a bad byte is lost.
        if (i + 1 < cp949.size())
            if (char16_t ch = table.Decode(b, static_cast<unsigned char>(cp949[i + 1]))) {
                AppendUtf8(out, ch);
                i += 2;
                continue;
            }
        out += "\xEF\xBF\xBD";
        ++i;
    }
    return out;
}

std::string Cp949(std::string_view utf8Literal) {
    if (auto s = Utf8ToCp949(utf8Literal)) return *s;
    throw std::invalid_argument("text has no CP949 form");
}

std::string_view Cp949Prefix(std::string_view cp949, std::size_t maxBytes) {
    if (cp949.size() <= maxBytes) return cp949;
    std::size_t i = 0;
    while (i < maxBytes) {
        std::size_t step = static_cast<unsigned char>(cp949[i]) >= 0x81 ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return cp949.substr(0, i);
}

}  // namespace platform
