/*
 * Maps each queued request packet's address to the OwnedPacket holding it, so the packet stays
 * valid until Finish erases it.
 */
#include "core/pendingrequests.h"

namespace core {

NetPacket* PendingRequests::Submit(NetHandle handle, std::uint16_t packetCode, std::string_view request,
                                   NetTarget* target) {
    // Without a handle nothing is allocated or kept.
    if (!handle) return nullptr;
    auto owned = std::make_unique<OwnedPacket>(OwnedPacket::Request(packetCode, request));
    NetPacket* packet = owned->get();
    const auto key = reinterpret_cast<std::uintptr_t>(packet);
    packets_.emplace(key, std::move(owned));
    if (!net_RequestAsync(handle, packet, target)) {
        // Erasing frees the packet when the library refused it.
        packets_.erase(key);
        return nullptr;
    }
    return packet;
}

bool PendingRequests::Contains(std::uintptr_t packet) const {
    return packets_.count(packet) != 0;
}

bool PendingRequests::Finish(std::uintptr_t packet) {
    return packets_.erase(packet) != 0;
}

}  // namespace core
