#include "socketio.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace server {

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReceiveAll(int fd, void* buffer, std::size_t count, int idleSeconds) {
    auto* p = static_cast<char*>(buffer);
    while (count > 0) {
        if (idleSeconds > 0) {
            pollfd pfd{fd, POLLIN, 0};
            int r = ::poll(&pfd, 1, idleSeconds * 1000);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
        }
        ssize_t n = ::recv(fd, p, count, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace server
