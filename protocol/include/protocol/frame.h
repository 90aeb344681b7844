#pragma once
// The 8-byte frame header: magic F7 A6, type, status, body length (unsigned, big-endian).
#include <array>
#include <cstddef>
#include <cstdint>

namespace protocol {

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::uint8_t kMagic0 = 0xF7;
inline constexpr std::uint8_t kMagic1 = 0xA6;
// Bodies longer than this are treated as abnormal data, never allocated.
inline constexpr std::uint32_t kMaxBodyLength = 256u * 1024u * 1024u;

// Reply status letters.
inline constexpr std::uint8_t kStatusSuccess = 'S';
inline constexpr std::uint8_t kStatusMessage = 'M';
inline constexpr std::uint8_t kStatusRefused = 'X';

struct FrameHeader {
    std::uint8_t type = 0;
    std::uint8_t status = 0;
    std::uint32_t length = 0;
};

using HeaderBytes = std::array<std::uint8_t, kHeaderSize>;

HeaderBytes EncodeHeader(const FrameHeader& header);

enum class HeaderResult { Ok, BadMagic, TooLong };

// Decodes 8 bytes; a length of kMaxBodyLength or less is accepted.
HeaderResult DecodeHeader(const std::uint8_t* bytes, FrameHeader& header);

}  // namespace protocol
