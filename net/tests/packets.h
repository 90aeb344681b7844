/*
 * Test packets built on NetPacket: Packet points the base's data and length at its own string, so
 * that string must outlive any send, while Reply starts empty and releases with std::free whatever
 * buffer data holds at destruction.
 */
#pragma once
// Request and reply packets that own their texts.
#include <cstdlib>
#include <string>

#include "zelvorin_net.h"

namespace znet::test {

struct Packet : NetPacket {
    explicit Packet(std::uint16_t code, std::string body = {}) : NetPacket{}, text(std::move(body)) {
        NetPacket_SetCode(this, code);
        // An empty body gives a null data pointer and length zero, not a pointer into an empty
        // string.
        data = text.empty() ? nullptr : text.data();
        length = static_cast<std::int32_t>(text.size());
        timeoutMs = 180000;
    }
    std::string text;
};
struct Reply : NetPacket {
    Reply() : NetPacket{} {
        NetPacket_SetCode(this, 256);
        timeoutMs = 180000;
    }
    ~Reply() { std::free(data); }
    std::string Text() const { return data ? std::string(data, static_cast<std::size_t>(length)) : "<null>"; }
};

}  // namespace znet::test
