/*
 * Loops each recv or send until all n bytes have moved, so a short transfer never leaves a frame
 * half read or half written, and builds a frame as the protocol's encoded header followed by the
 * body.
 */
#pragma once
// Plain blocking socket helpers and frame building shared by the benchmarks' own peers and raw clients.
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/frame.h"

namespace benchwire {

// Returns false once the peer closes (recv gives 0) or on an error, with the bytes read so far
// already in p.
inline bool ReadExact(int fd, char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

inline bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return here instead of a
        // SIGPIPE that would end the process.
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

inline std::string Frame(std::uint8_t type, std::uint8_t status, const std::string& body) {
    const auto h = protocol::EncodeHeader({type, status, static_cast<std::uint32_t>(body.size())});
    return std::string(reinterpret_cast<const char*>(h.data()), h.size()) + body;
}

}  // namespace benchwire
