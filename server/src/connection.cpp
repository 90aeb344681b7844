/*
 * Serves one client socket. Run sends a greeting with a fresh challenge, then loops: it reads an
 * eight-byte header under an idle timeout, closes on a bad magic, an oversized length or an
 * unknown type, reads the body and hands it to a RequestRouter, whose sink writes each reply
 * frame. One ConnectionState carries over across requests. The database is either owned for the
 * whole connection or leased from the pool for each request.
 */
#include "connection.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include "log.h"
#include "orderservice.h"
#include "protocol/frame.h"
#include "protocol/login.h"
#include "requestfields.h"
#include "socketio.h"

namespace server {
namespace {

constexpr std::size_t kChallengeLength = 16;
// Checks at compile time that the largest order, every field at its maximum plus its separator,
// fits under the request limit.
static_assert(kOrderFields * (kMaxFieldBytes + 1) <= kMaxRequestBody, "a valid order must fit");

std::string Elapsed(std::chrono::steady_clock::time_point since) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f ms", ms);
    return buf;
}

std::string StatusText(std::uint8_t status) {
    // Printable non-space ASCII is logged as itself, anything else as "-".
    if (status >= 0x21 && status < 0x7f) return std::string(1, static_cast<char>(status));
    return "-";
}

}  // namespace

std::string NewChallenge() {
    // The alphabet has 62 characters, and each random byte is reduced modulo 62: byte 200 gives
    // index 14, which is 'O'.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char raw[kChallengeLength];
    // If OpenSSL cannot supply the bytes, std::random_device fills the challenge instead.
    if (RAND_bytes(raw, sizeof raw) != 1) {
        std::random_device rd;
        for (auto& b : raw) b = static_cast<unsigned char>(rd());
    }
    std::string out;
    for (unsigned char b : raw) out.push_back(kAlphabet[b % (sizeof kAlphabet - 1)]);
    return out;
}

void Connection::Serve() {
    try {
        // Any std::exception ends the connection with a log line instead of leaving Serve.
        Run();
    } catch (const std::exception& e) {
        LogLine(peer_ + " connection ended: " + e.what());
    }
}

void Connection::Run() {
    ConnectionState state;
    state.challenge = NewChallenge();
    if (!SendAll(fd_, protocol::BuildGreeting(state.challenge, settings_.clientVersion))) {
        LogLine(peer_ + " left before the greeting");
        return;
    }
    // Without a pool, one Database is opened for this connection and kept until the connection
    // ends.
    std::unique_ptr<Database> own;
    if (!settings_.pool) own = std::make_unique<Database>(settings_.dbPath);
    // The body buffer is reused across frames; resize keeps the capacity it already has.
    std::vector<char> body;
    for (;;) {
        protocol::HeaderBytes raw;
        // The timeout applies to each read: a peer that stays silent for idleSeconds is treated as
        // closed.
        if (!ReceiveAll(fd_, raw.data(), raw.size(), settings_.idleSeconds)) {
            LogLine(peer_ + " closed");
            return;
        }
        protocol::FrameHeader header;
        switch (protocol::DecodeHeader(raw.data(), header)) {
            case protocol::HeaderResult::BadMagic:
                LogLine(peer_ + " sent a frame with a wrong magic; closing");
                return;
            case protocol::HeaderResult::TooLong:
                LogLine(peer_ + " announced a body of " + std::to_string(header.length) + " bytes; closing");
                return;
            case protocol::HeaderResult::Ok:
                break;
        }
        // DecodeHeader already rejects lengths above the protocol's maximum. This tighter limit is
        // checked before the body buffer is sized.
        if (header.length > kMaxRequestBody) {
            LogLine(peer_ + " announced a request of " + std::to_string(header.length) + " bytes; closing");
            return;
        }
        if (!RequestRouter::KnownType(header.type)) {
            LogLine(peer_ + " sent unknown type " + std::to_string(header.type) + "; closing");
            return;
        }
        auto started = std::chrono::steady_clock::now();
        body.resize(header.length);
        if (header.length > 0 && !ReceiveAll(fd_, body.data(), body.size(), settings_.idleSeconds)) {
            LogLine(peer_ + " left in the middle of a frame of type " + std::to_string(header.type));
            return;
        }
        int frames = 0;
        bool sent = true;
        // Each reply frame carries the request's type, with the reply's own status and length.
        // Once a send fails, sent stays false, so later frames are counted but not sent.
        ReplySink sink = [&](const Reply& r) {
            protocol::FrameHeader h{header.type, r.status, static_cast<std::uint32_t>(r.body.size())};
            auto hb = protocol::EncodeHeader(h);
            ++frames;
            sent = sent && SendAll(fd_, std::string_view(reinterpret_cast<const char*>(hb.data()), hb.size()),
                                   r.body);
            return sent;
        };
        std::uint8_t status = 0;
        std::optional<DatabasePool::Lease> lease;
        // The lease is declared inside the loop, so a pooled connection is held only for this
        // request.
        if (!own) lease.emplace(settings_.pool->Take());
        // A new router is built for each request, bound to whichever database this request uses.
        RequestRouter router(own ? *own : **lease, settings_.services);
        Outcome outcome =
            router.Handle(state, header.type, std::string_view(body.data(), body.size()), sink, status);
        std::string line = peer_ + " type " + std::to_string(header.type) + " status " + StatusText(status);
        if (frames > 1) line += " parts " + std::to_string(frames);
        LogLine(line + " " + Elapsed(started));
        // A failed send is checked before the outcome, so a lost peer is logged as such even after
        // a refusal.
        if (!sent) {
            LogLine(peer_ + " left before the reply was sent");
            return;
        }
        if (outcome == Outcome::Close) {
            LogLine(peer_ + " closing after a refusal");
            return;
        }
    }
}

}  // namespace server
