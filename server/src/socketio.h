#pragma once
// Blocking socket reads and writes that never raise SIGPIPE.
#include <cstddef>
#include <string_view>

namespace server {

// Sends everything; false when the peer is gone or the send timed out.
bool SendAll(int fd, std::string_view bytes);
// Sends `head` and then `body` in one call where it can, without joining them first.
bool SendAll(int fd, std::string_view head, std::string_view body);
// Reads exactly `count` bytes; false on end of stream, error or when nothing arrived for
// `idleSeconds` (0 = no limit).
bool ReceiveAll(int fd, void* buffer, std::size_t count, int idleSeconds);

}  // namespace server
