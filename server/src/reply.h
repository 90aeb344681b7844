#pragma once
// What a service answers: one or more frames, each a status letter and a CP949 body.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "protocol/frame.h"
#include "wiretext.h"

namespace server {

struct Reply {
    std::uint8_t status = protocol::kStatusSuccess;
    std::string body;

    static Reply Success(std::string body = {}) { return {protocol::kStatusSuccess, std::move(body)}; }
    static Reply Refused(std::string_view utf8Text) { return {protocol::kStatusRefused, ToWire(utf8Text)}; }
    static Reply Message(std::string_view utf8Text) { return {protocol::kStatusMessage, ToWire(utf8Text)}; }
};

// Sends one reply frame; false when the peer is gone (the service then stops producing).
using ReplySink = std::function<bool(const Reply&)>;

}  // namespace server
