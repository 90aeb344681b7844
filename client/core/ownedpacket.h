#pragma once
// A NetPacket that frees its data buffer when it goes, whatever path the call took.
#include <cstdint>
#include <string_view>

#include "protocol/services.h"
#include "zelvorin_net.h"

namespace core {

inline constexpr std::int32_t kServiceTimeoutMs = 180000;

class OwnedPacket {
  public:
    // A request: the packet code and a malloc'ed copy of the text with its NUL.
    static OwnedPacket Request(std::uint16_t packetCode, std::string_view text);
    // An empty reply packet for the library to fill.
    static OwnedPacket Reply();

    OwnedPacket();
    ~OwnedPacket();
    OwnedPacket(OwnedPacket&& other) noexcept;
    OwnedPacket& operator=(OwnedPacket&& other) noexcept;
    OwnedPacket(const OwnedPacket&) = delete;
    OwnedPacket& operator=(const OwnedPacket&) = delete;

    NetPacket* get() { return &packet_; }
    const NetPacket* get() const { return &packet_; }
    char Status() const { return static_cast<char>(packet_.flag); }
    std::string_view Text() const;

  private:
    void Release();
    NetPacket packet_;
};

}  // namespace core
