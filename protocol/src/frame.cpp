/*
 * Converts between FrameHeader and its 8 bytes: two magic bytes, type, status, then the length
 * big-endian.
 */
#include "protocol/frame.h"

namespace protocol {

HeaderBytes EncodeHeader(const FrameHeader& h) {
    // A length of 0x00010203 is written as 00 01 02 03.
    return {kMagic0,
            kMagic1,
            h.type,
            h.status,
            static_cast<std::uint8_t>(h.length >> 24),
            static_cast<std::uint8_t>(h.length >> 16),
            static_cast<std::uint8_t>(h.length >> 8),
            static_cast<std::uint8_t>(h.length)};
}

HeaderResult DecodeHeader(const std::uint8_t* b, FrameHeader& h) {
    // Bad magic returns before h is touched; b must point at eight readable bytes.
    if (b[0] != kMagic0 || b[1] != kMagic1) return HeaderResult::BadMagic;
    h.type = b[2];
    h.status = b[3];
    h.length = (std::uint32_t{b[4]} << 24) | (std::uint32_t{b[5]} << 16) | (std::uint32_t{b[6]} << 8) |
               std::uint32_t{b[7]};
    // A too-long length is still stored in h when TooLong is returned.
    return h.length > kMaxBodyLength ? HeaderResult::TooLong : HeaderResult::Ok;
}

}  // namespace protocol
