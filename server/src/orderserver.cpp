/*
 * Accepts TCP connections and runs each one on a thread of its own. Run's poll loop watches the
 * listening socket and the read end of a pipe that Stop writes to, so Stop wakes Run from any
 * thread. Each Worker holds a connection's descriptor and thread; the thread sets done when Serve
 * returns, and ReapFinished joins it and closes the descriptor. When Run leaves its loop, it shuts
 * every remaining connection down and joins their threads. mutex_ guards workers_ between Run and
 * ReapFinished.
 */
#include "orderserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log.h"

namespace server {

// Stop comes first so a Run still looping ends; the threads are joined before their descriptors
// and the pipe are closed.
OrderServer::~OrderServer() {
    Stop();
    for (auto& w : workers_)
        if (w->thread.joinable()) w->thread.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    for (int fd : wakePipe_)
        if (fd >= 0) ::close(fd);
}

bool OrderServer::Listen(const std::string& address, int port, std::string& error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // A bad port or an address that is not dotted IPv4 fails before any socket is made.
    if (port < 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        error = "invalid listen address " + address + ":" + std::to_string(port);
        return false;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 512) != 0) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void OrderServer::Run() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        // The one-second timeout lets finished workers be reaped even when no connection arrives.
        int r = ::poll(fds, 2, 1000);
        ReapFinished();
        if (r < 0 && errno != EINTR) break;
        if (r <= 0 || !(fds[0].revents & POLLIN)) continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or memory, the waiting peer stays queued and the listening socket stays
            // readable: without a pause this loop would spin until a connection ends.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                LogLine(std::string("accept: ") + std::strerror(errno) + "; waiting for a connection to end");
                pollfd wake{wakePipe_[0], POLLIN, 0};
                ::poll(&wake, 1, 200);
            }
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A peer that stops reading must not hold its thread forever.
        timeval sendLimit{60, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
        char ip[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        std::string name = std::string(ip) + ":" + std::to_string(ntohs(peer.sin_port));

        std::lock_guard lock(mutex_);
        // Checking stopping_ under the mutex means no worker is added after the shutdown code
        // below has taken the same lock.
        if (stopping_) {
            ::close(fd);
            break;
        }
        auto worker = std::make_unique<Worker>();
        Worker* w = worker.get();
        w->fd = fd;
        try {
            w->thread = std::thread([this, w, name] {
                Connection(w->fd, name, settings_).Serve();
                // The peer sees the end at once; the descriptor itself is closed when the thread is reaped.
                ::shutdown(w->fd, SHUT_RDWR);
                w->done = true;
            });
        } catch (const std::system_error& e) {
            LogLine(name + " refused: no thread for it (" + e.what() + ")");
            ::close(fd);
            continue;
        }
        workers_.push_back(std::move(worker));
    }
    std::lock_guard lock(mutex_);
    // Shutting every socket down first ends the blocked reads of all threads, so the joins below
    // do not wait on each other.
    for (auto& w : workers_) ::shutdown(w->fd, SHUT_RDWR);
    for (auto& w : workers_) {
        if (w->thread.joinable()) w->thread.join();
        ::close(w->fd);
    }
    workers_.clear();
}

void OrderServer::Stop() {
    // exchange makes any second call do nothing, so the pipe gets at most one byte.
    if (stopping_.exchange(true)) return;
    if (wakePipe_[1] >= 0) {
        char b = 1;
        [[maybe_unused]] auto n = ::write(wakePipe_[1], &b, 1);
    }
}

void OrderServer::ReapFinished() {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            ::close((*it)->fd);
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace server
