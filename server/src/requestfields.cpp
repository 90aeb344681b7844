/*
 * Turns a CP949 request body into UTF-8 fields and refuses, with a reply ready to send, a body
 * that is not valid CP949, has the wrong number of fields or has an overlong field.
 */
#include "requestfields.h"

#include "protocol/fields.h"
#include "texts.h"

namespace server {

RequestFields ParseRequest(std::string_view body, std::size_t count) {
    RequestFields r;
    auto utf8 = FromWire(body);
    if (!utf8) {
        r.refusal = Reply::Refused(text::kBadCharacters);
        return r;
    }
    auto parts = protocol::SplitFields(*utf8, protocol::kFieldSep);
    if (parts.size() != count) {
        r.refusal = Reply::Refused(text::kMalformed);
        return r;
    }
    r.fields.reserve(count);
    for (auto p : parts) {
        if (p.size() > kMaxFieldBytes) {
            r.refusal = Reply::Refused(text::kTooLong);
            r.fields.clear();
            return r;
        }
        r.fields.emplace_back(p);
    }
    return r;
}

std::optional<Reply> CheckOwner(const Session& session, const std::vector<std::string>& fields,
                                std::size_t heads) {
    // At most the first four fields are compared, so a heads above 4 acts as 4; a request with
    // fewer fields than that is refused.
    for (std::size_t i = 0; i < heads && i < 4; ++i) {
        if (i >= fields.size() || fields[i] != session.fields[i]) return Reply::Refused(text::kForeign);
    }
    return std::nullopt;
}

}  // namespace server
