#pragma once
// Request packets handed to the library's worker: each must live until its final notification.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "core/ownedpacket.h"
#include "zelvorin_net.h"

namespace core {

class PendingRequests {
  public:
    PendingRequests() = default;
    PendingRequests(const PendingRequests&) = delete;
    PendingRequests& operator=(const PendingRequests&) = delete;

    // Builds the request and queues it for the worker. The packet is registered before the library sees
    // it, so a notification can never name a packet we do not know. nullptr when it was not queued
    // (nothing is kept then).
    NetPacket* Submit(NetHandle handle, std::uint16_t packetCode, std::string_view request,
                      NetTarget* target);

    bool Contains(std::uintptr_t packet) const;
    // The request's final notification arrived: free it. False for a packet we do not hold.
    bool Finish(std::uintptr_t packet);
    std::size_t size() const { return packets_.size(); }
    void Clear() { packets_.clear(); }

  private:
    std::map<std::uintptr_t, std::unique_ptr<OwnedPacket>> packets_;
};

}  // namespace core
