// The frame header and the fields of a body, as the library and the server read them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/fields.h"
#include "protocol/frame.h"
#include "protocol/services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= protocol::kHeaderSize) {
        protocol::FrameHeader h;
        if (protocol::DecodeHeader(data, h) == protocol::HeaderResult::Ok) {
            const auto again = protocol::EncodeHeader(h);
            for (std::size_t i = 0; i < protocol::kHeaderSize; ++i)
                if (again[i] != data[i]) __builtin_trap();  // a decoded header encodes back to its bytes
        }
    }
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    for (char separator : {protocol::kFieldSep, protocol::kRowFieldSep}) {
        const char* cursor = begin;
        std::string field;
        std::size_t total = 0, fields = 0;
        while (protocol::NextField(cursor, end, separator, field)) {
            total += field.size();
            ++fields;
        }
        // Every byte is in a field or is a separator.
        if (total + fields - 1 != size && !(size == 0 && fields == 1)) __builtin_trap();
    }
    const std::string_view text(begin, size);
    protocol::MorePartsFollow(protocol::frametype::kHistory, 'S', text);
    protocol::MorePartsFollow(protocol::frametype::kOrder, 'S', text);
    return 0;
}
