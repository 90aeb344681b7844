/*
 * Moves text between the store's UTF-8 and the wire's CP949. Outgoing text that has no CP949 form
 * keeps its ASCII and shows '?' for every other byte. AppendWireField also blanks the two
 * separator bytes in what it appended. Incoming text is accepted only when its CP949 bytes survive
 * a round trip unchanged.
 */
#include "wiretext.h"

#include <cstdint>
#include <cstring>

#include "platform/cp949.h"
#include "protocol/fields.h"

namespace server {

std::string ToWire(std::string_view utf8) {
    if (auto s = platform::Utf8ToCp949(utf8)) return std::move(*s);
    std::string out;
    for (char c : utf8) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    return out;
}

namespace {

// Whether some byte is below 3, that is NUL or one of the two separators; read a word at a time, as
// almost no text holds one.
bool MayHoldSeparator(std::string_view s) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (std::uint64_t w; i + 8 <= s.size(); i += 8) {
        std::memcpy(&w, s.data() + i, 8);
        // A byte below 3 always leaves its high bit set in this expression. A hit only decides
        // whether the exact scan in AppendWireField runs, so a spurious one costs time, not
        // correctness.
        if ((w - 3 * kOnes) & ~w & kHighs) return true;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) < 3) return true;
    return false;
}

}  // namespace

void AppendWireField(std::string& out, std::string_view utf8) {
    const std::size_t at = out.size();
    if (!platform::AppendCp949(out, utf8))
        for (char c : utf8) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    // Only the bytes appended from `at` onward are scanned, so the earlier content of out is never
    // touched.
    if (!MayHoldSeparator(utf8)) return;
    for (std::size_t i = at; i < out.size(); ++i)
        if (out[i] == protocol::kFieldSep || out[i] == protocol::kRowFieldSep) out[i] = ' ';
}

std::optional<std::string> FromWire(std::string_view cp949) {
    std::string utf8 = platform::Cp949ToUtf8(cp949);
    auto back = platform::Utf8ToCp949(utf8);
    // Conversion back to CP949 must reproduce the received bytes exactly; otherwise the stored
    // text would differ from what was sent.
    if (!back || *back != cp949) return std::nullopt;
    return utf8;
}

std::string RowField(std::string_view utf8) {
    std::string out(utf8);
    for (char& c : out)
        if (c == protocol::kFieldSep || c == protocol::kRowFieldSep) c = ' ';
    return out;
}

}  // namespace server
