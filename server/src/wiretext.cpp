#include "wiretext.h"

#include "platform/cp949.h"
#include "protocol/fields.h"

namespace server {

std::string ToWire(std::string_view utf8) {
    if (auto s = platform::Utf8ToCp949(utf8)) return std::move(*s);
    std::string out;
    for (char c : utf8) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    return out;
}

void AppendWireField(std::string& out, std::string_view utf8) {
    const std::size_t at = out.size();
    if (!platform::AppendCp949(out, utf8))
        for (char c : utf8) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    for (std::size_t i = at; i < out.size(); ++i)
        if (out[i] == protocol::kFieldSep || out[i] == protocol::kRowFieldSep) out[i] = ' ';
}

std::optional<std::string> FromWire(std::string_view cp949) {
    std::string utf8 = platform::Cp949ToUtf8(cp949);
    auto back = platform::Utf8ToCp949(utf8);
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
