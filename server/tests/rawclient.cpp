/*
 * RawClient holds one blocking TCP socket to the server on the loopback address. Every read first
 * waits in poll for at most kSafetyMs, so a server that stops answering fails a call instead of
 * hanging the test. ReadFrame reads a fixed-size header, decodes it with the protocol codec and
 * then reads exactly the body length it gives. Login chains ReadGreeting, LoginDigest, SendFrame
 * and ReadFrame, so it must be the first call on a fresh connection, because the greeting is read
 * only once.
 */
#include "rawclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol/frame.h"
#include "protocol/login.h"

namespace {
// Only keeps a broken server from hanging the test; never reached when things work.
constexpr int kSafetyMs = 30000;
}  // namespace

RawClient::RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a failed connect the socket is closed and fd_ is set to -1, so connected() reports false.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

std::string RawClient::ReadGreeting() {
    pollfd p{fd_, POLLIN, 0};
    // A timeout or poll error yields an empty string, and ParseGreeting on it then fails.
    if (::poll(&p, 1, kSafetyMs) != 1) return {};
    char buf[128];
    // The greeting is taken as whatever the single recv returns, at most 99 bytes.
    ssize_t n = ::recv(fd_, buf, 99, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool RawClient::SendBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test; the loop resends what a partial send left.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool RawClient::SendFrame(std::uint8_t type, std::string_view body) {
    auto h = protocol::EncodeHeader({type, 0, static_cast<std::uint32_t>(body.size())});
    std::string frame(reinterpret_cast<const char*>(h.data()), h.size());
    frame += body;
    return SendBytes(frame);
}

bool RawClient::ReadExact(char* out, std::size_t n) {
    while (n > 0) {
        pollfd p{fd_, POLLIN, 0};
        // Each chunk gets its own timeout, so a slow but steady body still arrives.
        if (::poll(&p, 1, kSafetyMs) != 1) return false;
        ssize_t got = ::recv(fd_, out, n, 0);
        if (got <= 0) return false;
        out += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<RawClient::Frame> RawClient::ReadFrame() {
    protocol::HeaderBytes raw;
    if (!ReadExact(reinterpret_cast<char*>(raw.data()), raw.size())) return std::nullopt;
    protocol::FrameHeader h;
    if (protocol::DecodeHeader(raw.data(), h) != protocol::HeaderResult::Ok) return std::nullopt;
    // The body is sized from the header up front; a zero length skips the body read.
    Frame f{h.type, h.status, std::string(h.length, '\0')};
    if (h.length > 0 && !ReadExact(f.body.data(), f.body.size())) return std::nullopt;
    return f;
}

bool RawClient::WaitClosed() {
    char buf[4096];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        // Data still arriving is discarded. End of stream or a recv error counts as closed, while
        // a timeout counts as still open.
        if (::poll(&p, 1, kSafetyMs) != 1) return false;
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
}

std::optional<RawClient::Frame> RawClient::Login(const std::string& branch, const std::string& id,
                                                 const std::string& password) {
    auto greeting = protocol::ParseGreeting(ReadGreeting());
    if (!greeting) return std::nullopt;
    auto digest = protocol::LoginDigest(greeting->challenge, id, password);
    if (!SendFrame(1, protocol::BuildLoginRequest(branch, id, digest))) return std::nullopt;
    return ReadFrame();
}
