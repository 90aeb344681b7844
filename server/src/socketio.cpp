/*
 * Blocking send and receive loops over a socket descriptor that retry interrupted calls until
 * every byte has moved. Sends pass MSG_NOSIGNAL, so a closed peer yields false instead of SIGPIPE.
 * The two-part send gives head and body to one sendmsg and hands whatever is left of the body to
 * the one-part send.
 */
#include "socketio.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

namespace server {

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte send or any other error ends the loop as failure.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool SendAll(int fd, std::string_view head, std::string_view body) {
    while (!head.empty()) {
        iovec parts[2] = {{const_cast<char*>(head.data()), head.size()},
                          {const_cast<char*>(body.data()), body.size()}};
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = body.empty() ? 1 : 2;
        ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        std::size_t sent = static_cast<std::size_t>(n);
        // Example: head 10, body 100 and n 4 leave a head of 6, resent together with the whole
        // body.
        if (sent < head.size()) {
            head.remove_prefix(sent);
            continue;
        }
        // Example: head 10, body 100 and n 30 drop 20 body bytes, leaving 80 for the final
        // SendAll.
        body.remove_prefix(sent - head.size());
        head = {};
    }
    return SendAll(fd, body);
}

bool ReceiveAll(int fd, void* buffer, std::size_t count, int idleSeconds) {
    auto* p = static_cast<char*>(buffer);
    while (count > 0) {
        if (idleSeconds > 0) {
            pollfd pfd{fd, POLLIN, 0};
            int r = ::poll(&pfd, 1, idleSeconds * 1000);
            if (r < 0 && errno == EINTR) continue;
            // Zero from poll is the idle timeout and fails like a poll error.
            if (r <= 0) return false;
        }
        ssize_t n = ::recv(fd, p, count, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero from recv is end of stream.
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace server
