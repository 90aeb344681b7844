/*
 * Runs the scripted server on one thread that accepts a connection and serves it to its end before
 * accepting the next. Each connection gets the greeting. Its first frame is counted as a login and
 * answered with loginStatus and loginText, and later frames go to onRequest. Frames and
 * per-connection byte totals are stored under the mutex and announced on the condition variable
 * that WaitFor polls. Stop and HangUp reach the serving thread only through the atomic connection
 * descriptor and by shutting sockets down.
 */
#include "script_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "protocol/fields.h"
#include "protocol/frame.h"
#include "protocol/login.h"

namespace znet::test {
namespace {

// Loops until n bytes arrive. It returns false on an error or when the client closes (recv returns
// 0), even after a partial read, so a truncated frame ends the connection.
bool ReadExact(int fd, char* p, std::size_t n) {
    while (n > 0) {
        ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

std::string SessionText(int fieldCount) {
    std::string text;
    // Fields are numbered from 1, and each, the last included, is followed by the separator: 2
    // gives F1, separator, F2, separator, and 0 gives an empty string.
    for (int i = 1; i <= fieldCount; ++i) {
        text += "F" + std::to_string(i);
        text += protocol::kFieldSep;
    }
    return text;
}

bool ScriptPeer::Link::SendBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed client into an error return instead of SIGPIPE,
        // so tests that drop connections do not kill the process.
        ssize_t r = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(r));
    }
    return true;
}

bool ScriptPeer::Link::SendHeader(std::uint8_t type, std::uint8_t status, std::uint32_t length) {
    auto h = protocol::EncodeHeader({type, status, length});
    return SendBytes(std::string_view(reinterpret_cast<const char*>(h.data()), h.size()));
}

bool ScriptPeer::Link::SendFrame(std::uint8_t type, std::uint8_t status, std::string_view body) {
    auto h = protocol::EncodeHeader({type, status, static_cast<std::uint32_t>(body.size())});
    std::string bytes(reinterpret_cast<const char*>(h.data()), h.size());
    bytes.append(body);
    return SendBytes(bytes);
}

ScriptPeer::ScriptPeer() : greeting(protocol::BuildGreeting(kChallenge, "14031")), loginText(SessionText()) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket");
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        throw std::runtime_error("listen");
    // bind was given port zero, so the kernel chose a free port, which getsockname read back into
    // sa.
    port_ = ntohs(sa.sin_port);
    onRequest = [](Link& link, const Frame& f) { link.SendFrame(f.type, 'S', f.body); };
}

ScriptPeer::~ScriptPeer() {
    Stop();
    if (listenFd_ >= 0) ::close(listenFd_);
}

void ScriptPeer::Start() {
    thread_ = std::thread(&ScriptPeer::Serve, this);
}

void ScriptPeer::Stop() {
    // Shutting the listening socket down makes a blocked accept4 fail so that Serve returns.
    // Shutting the current connection down ends its blocking recv, so join cannot hang on an idle
    // client.
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    int fd = connFd_;
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
}

void ScriptPeer::HangUp() {
    int fd = connFd_;
    // Only the write side closes: the client sees the end of the stream while ServeConnection
    // keeps reading and counting what it still sends.
    if (fd >= 0) ::shutdown(fd, SHUT_WR);
}

void ScriptPeer::Serve() {
    for (int index = 0; !stopping_; ++index) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        connFd_ = fd;
        // If Stop ran between accept4 and the store to connFd_, it missed this descriptor, so it
        // is shut down here.
        if (stopping_) ::shutdown(fd, SHUT_RDWR);
        ServeConnection(fd, index);
        connFd_ = -1;
        ::close(fd);
    }
}

void ScriptPeer::ServeConnection(int fd, int index) {
    Link link(fd, index);
    std::size_t total = 0;
    bool loggedIn = false;
    // An empty greeting marks the link closed, so nothing is read, the drain below is skipped and
    // the connection is recorded with total 0.
    if (greeting.empty()) link.Close();
    if (!greeting.empty() && link.SendBytes(greeting)) {
        for (;;) {
            Frame f;
            f.connection = index;
            f.bytes.resize(protocol::kHeaderSize);
            if (!ReadExact(fd, f.bytes.data(), f.bytes.size())) break;
            total += f.bytes.size();
            protocol::FrameHeader h;
            if (protocol::DecodeHeader(reinterpret_cast<const std::uint8_t*>(f.bytes.data()), h) !=
                protocol::HeaderResult::Ok)
                break;
            f.type = h.type;
            f.status = h.status;
            f.body.resize(h.length);
            if (!ReadExact(fd, f.body.data(), f.body.size())) break;
            total += f.body.size();
            f.bytes += f.body;
            // The first frame of each connection counts as the login whatever its content, and
            // logins_ rises once per connection.
            f.login = !loggedIn;
            {
                std::lock_guard lock(mutex_);
                frames_.push_back(f);
                if (!loggedIn) ++logins_;
            }
            changed_.notify_all();
            if (!loggedIn) {
                loggedIn = true;
                link.SendFrame(f.type, loginStatus, loginText);
                // A refused login leaves the loop with the link still open, so the drain below
                // reads until the client closes.
                if (loginStatus != 'S') break;
            } else {
                onRequest(link, f);
            }
            if (link.Closed()) break;
        }
    }
    if (!link.Closed()) {
        // Collect whatever else the client sends until it closes, so that "nothing was sent" is visible.
        char scratch[4096];
        ssize_t r;
        while ((r = ::recv(fd, scratch, sizeof scratch, 0)) > 0 || (r < 0 && errno == EINTR))
            if (r > 0) total += static_cast<std::size_t>(r);
    }
    {
        std::lock_guard lock(mutex_);
        ended_.push_back(total);
    }
    changed_.notify_all();
}

std::vector<ScriptPeer::Frame> ScriptPeer::Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<ScriptPeer::Frame> ScriptPeer::Requests() const {
    std::lock_guard lock(mutex_);
    std::vector<Frame> out;
    for (const auto& f : frames_)
        if (!f.login) out.push_back(f);
    return out;
}

int ScriptPeer::Logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
}

std::vector<std::size_t> ScriptPeer::EndedConnections() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

bool ScriptPeer::WaitFor(const std::function<bool()>& condition) const {
    // The condition may also watch things the peer does not signal, so look again every few ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The 5 ms wait's result is ignored and the loop checks the condition itself, so a missed
        // or spurious wake-up only delays the check.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace znet::test
