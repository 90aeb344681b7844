/*
 * A single background thread runs the peer. It accepts loopback connections one at a time, sends
 * the greeting, reads the login frame and sends the scripted login reply, then answers each
 * request through the script until the connection ends. Serve's return value decides whether the
 * listener stays open afterwards. A pipe lets the destructor wake the thread out of poll. Logins
 * and requests are stored under mutex_ so the test thread can copy them.
 */
#include "scriptedpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "protocol/fields.h"
#include "protocol/frame.h"
#include "protocol/login.h"
#include "protocol/rowlist.h"

namespace testsupport {
namespace {

// The loop repeats until every byte is out, because send may take only part of the buffer.
// MSG_NOSIGNAL turns a closed client into a failed send instead of a SIGPIPE.
bool SendAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ScriptedPeer::ScriptedPeer(PeerReply loginReply, Script script, std::string serverVersion)
    : loginReply_(std::move(loginReply)),
      script_(std::move(script)),
      serverVersion_(std::move(serverVersion)) {
    // The pipe is made first because every wait in the thread also polls its read end.
    if (::pipe(wake_) != 0) throw std::runtime_error("pipe");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 4) != 0)
        throw std::runtime_error("listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts last, after listenFd_ and port_ are set.
    thread_ = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
    // The byte is never read, so the wake end stays readable. Every later WaitReadable then
    // returns false, which unwinds Run so that join returns.
    const char b = 'x';
    [[maybe_unused]] auto n = ::write(wake_[1], &b, 1);
    thread_.join();
    // listenFd_ is -1 once a hang-up has already closed the listener.
    if (listenFd_ >= 0) ::close(listenFd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<PeerRequest> ScriptedPeer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<PeerRequest> ScriptedPeer::Logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
}

// Field n goes to values[n - 1]. For example, {{2, "1000"}} replaces "F2".
PeerReply ScriptedPeer::SessionReply(const std::vector<std::pair<int, std::string>>& fields) {
    std::vector<std::string> values;
    for (int i = 1; i <= 28; ++i) values.push_back("F" + std::to_string(i));
    for (const auto& [n, v] : fields) values[static_cast<std::size_t>(n - 1)] = v;
    return PeerReply{false, 'S', protocol::BuildRequest(values)};
}

std::string ScriptedPeer::Rows(const std::vector<std::vector<std::string>>& rows) {
    return protocol::BuildRowList(rows);
}

// A ready wake end wins over a ready fd, so a stop request is never missed. A poll error also ends
// the wait as a failure.
bool ScriptedPeer::WaitReadable(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        const int r = ::poll(fds, 2, -1);
        if (r < 0) return false;
        if (fds[1].revents) return false;
        if (fds[0].revents) return true;
    }
}

// A short read, a wake or a header that does not decode returns false, and the connection is
// dropped.
bool ScriptedPeer::ReadFrame(int fd, PeerRequest& out) {
    auto readExact = [&](void* buf, std::size_t size) {
        char* p = static_cast<char*>(buf);
        while (size > 0) {
            if (!WaitReadable(fd)) return false;
            const ssize_t n = ::recv(fd, p, size, 0);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    };
    std::uint8_t header[protocol::kHeaderSize];
    if (!readExact(header, sizeof header)) return false;
    protocol::FrameHeader h;
    if (protocol::DecodeHeader(header, h) != protocol::HeaderResult::Ok) return false;
    out.type = h.type;
    out.body.assign(h.length, '\0');
    // A zero-length body needs no read.
    return h.length == 0 || readExact(out.body.data(), h.length);
}

void ScriptedPeer::Run() {
    // The loop ends when a hang-up has closed the listener or when the destructor wakes the
    // thread.
    while (listenFd_ >= 0 && WaitReadable(listenFd_)) {
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // connections_ is atomic because Connections() is read from the test thread.
        ++connections_;
        const bool keepListening = Serve(fd);
        if (!keepListening) {
            // Later reconnects are refused: the peer is gone, as a crashed server would be. The listener
            // goes first so that a reconnect cannot slip in between.
            ::close(listenFd_);
            listenFd_ = -1;
        }
        ::close(fd);
    }
}

bool ScriptedPeer::Serve(int fd) {
    const std::string greeting = protocol::BuildGreeting("A1B2C3D4E5", serverVersion_);
    // Greeting and login failures return true: only this connection ends, and the listener keeps
    // accepting.
    if (!SendAll(fd, greeting.data(), greeting.size())) return true;
    PeerRequest login;
    if (!ReadFrame(fd, login)) return true;
    {
        std::lock_guard lock(mutex_);
        logins_.push_back(login);
    }
    auto reply = [&](std::uint8_t type, const PeerReply& r) {
        protocol::FrameHeader h;
        // A reply type of 0 answers with the request's own frame type.
        h.type = r.type ? r.type : type;
        h.status = static_cast<std::uint8_t>(r.status);
        h.length = static_cast<std::uint32_t>(r.text.size());
        const auto bytes = protocol::EncodeHeader(h);
        return SendAll(fd, bytes.data(), bytes.size()) && SendAll(fd, r.text.data(), r.text.size());
    };
    // A hang-up at login sends nothing and closes the listener as well.
    if (loginReply_.hangUp) return false;
    // A refused login is answered and then closed, but later attempts can still connect.
    if (!reply(login.type, loginReply_) || loginReply_.status != 'S') return true;
    for (;;) {
        PeerRequest request;
        if (!ReadFrame(fd, request)) return true;
        std::size_t index;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            // The index counts requests across all connections, so the script sees the position
            // even after a reconnect.
            index = requests_.size() - 1;
        }
        // Without a script, each request gets the default reply: status 'S' with empty text.
        const PeerReply r = script_ ? script_(index, request) : PeerReply{};
        if (r.hangUp) return false;
        if (r.dropConnection) return true;
        if (r.silent) continue;
        if (!reply(request.type, r)) return true;
        // The parts follow the first frame in order. A hang-up part stops the sending before any
        // later part is sent.
        for (const PeerReply& part : r.then) {
            if (part.hangUp) return false;
            if (!reply(request.type, part)) return true;
        }
    }
}

}  // namespace testsupport
