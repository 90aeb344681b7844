/*
 * Owns one NetPacket's malloc'ed data buffer and frees it on destruction or move-assignment; a
 * move passes the buffer on and leaves the source without one.
 */
#include "core/ownedpacket.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace core {

// Every packet starts zeroed, with a null data pointer and the service timeout.
OwnedPacket::OwnedPacket() : packet_{0, 0, 0, nullptr, kServiceTimeoutMs} {}

OwnedPacket OwnedPacket::Request(std::uint16_t packetCode, std::string_view text) {
    OwnedPacket p;
    NetPacket_SetCode(&p.packet_, packetCode);
    // One extra byte holds the NUL; an empty text still gets a one-byte buffer, so data is never
    // null after Request.
    p.packet_.data = static_cast<char*>(std::malloc(text.size() + 1));
    if (!p.packet_.data) throw std::bad_alloc();
    if (!text.empty()) std::memcpy(p.packet_.data, text.data(), text.size());
    p.packet_.data[text.size()] = '\0';
    // The length excludes the NUL.
    p.packet_.length = static_cast<std::int32_t>(text.size());
    return p;
}

OwnedPacket OwnedPacket::Reply() {
    OwnedPacket p;
    NetPacket_SetCode(&p.packet_, protocol::packet::kReply);
    return p;
}

OwnedPacket::~OwnedPacket() {
    Release();
}

OwnedPacket::OwnedPacket(OwnedPacket&& other) noexcept : packet_(other.packet_) {
    // Only data is cleared in the source; its length stays, but Text and Release both cope with a
    // null data pointer.
    other.packet_.data = nullptr;
}

OwnedPacket& OwnedPacket::operator=(OwnedPacket&& other) noexcept {
    if (this != &other) {
        Release();
        packet_ = other.packet_;
        other.packet_.data = nullptr;
    }
    return *this;
}

std::string_view OwnedPacket::Text() const {
    if (!packet_.data || packet_.length <= 0) return {};
    return {packet_.data, static_cast<std::size_t>(packet_.length)};
}

void OwnedPacket::Release() {
    std::free(packet_.data);
    packet_.data = nullptr;
    packet_.length = 0;
}

}  // namespace core
