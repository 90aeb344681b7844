#pragma once
// Turning a request body into checked UTF-8 fields.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reply.h"
#include "session.h"

namespace server {

inline constexpr std::size_t kMaxFieldBytes = 2000;

// The body's fields (each ended by 0x01) when there are exactly `count` of them, every one valid CP949
// and not longer than kMaxFieldBytes; otherwise the refusal to send.
struct RequestFields {
    std::vector<std::string> fields;
    std::optional<Reply> refusal;
};
RequestFields ParseRequest(std::string_view body, std::size_t count);

// Refuses a request whose head fields are not the session's own: field 1 the account key, then (when
// `heads` is 3 or 4) the branch code and customer number, then the login ID.
std::optional<Reply> CheckOwner(const Session& session, const std::vector<std::string>& fields,
                                std::size_t heads);

}  // namespace server
