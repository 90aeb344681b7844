/*
 * Builds request texts with 0x01 after every field and takes texts apart again, either one field
 * at a time through a moving cursor or all at once into views.
 */
#include "protocol/fields.h"

#include <cstring>

namespace protocol {

std::string BuildRequest(std::initializer_list<std::string_view> fields) {
    std::string out;
    std::size_t n = 0;
    // Counts each field plus its separator so the string is allocated once.
    for (auto f : fields) n += f.size() + 1;
    out.reserve(n);
    for (auto f : fields) {
        out.append(f);
        out.push_back(kFieldSep);
    }
    return out;
}

std::string BuildRequest(const std::vector<std::string>& fields) {
    std::string out;
    for (const auto& f : fields) {
        out.append(f);
        out.push_back(kFieldSep);
    }
    return out;
}

bool NextField(const char*& cursor, const char* end, char separator, std::string& out) {
    if (!cursor) return false;
    // When cursor equals end the search covers zero bytes, so "a\x01" gives "a", then an empty
    // field with the cursor set to null, then false.
    const void* hit = std::memchr(cursor, separator, static_cast<std::size_t>(end - cursor));
    const char* stop = hit ? static_cast<const char*>(hit) : end;
    out.assign(cursor, stop);
    cursor = hit ? stop + 1 : nullptr;
    return true;
}

std::vector<std::string_view> SplitFields(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    // "a\x01\x01b" gives "a", "" and "b", while an empty text gives no fields; the views point
    // into text, which must outlive them.
    while (pos < text.size()) {
        std::size_t hit = text.find(separator, pos);
        if (hit == std::string_view::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, hit - pos));
        pos = hit + 1;
    }
    return out;
}

}  // namespace protocol
