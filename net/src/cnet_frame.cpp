/*
 * Sends request frames and reads reply frames on the connection's socket. SendFrame first decides
 * whether the connection must be renewed: it has been idle too long, it is marked stale, or an
 * order would go into a connection the peer has ended. It then logs in again with the stored data
 * and hands over to SendFrameNow, which writes header and body together and stamps lastActivity_.
 * ReceiveFrame gets the header through FillInbox, which keeps bytes read past it in inbox_, starts
 * the body from those bytes and reads the rest straight into a new buffer, reporting progress to a
 * sink that has a send callback. Every failure sets error_ and returns false; on success the
 * caller owns reply.data.
 */
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cnet.h"
#include "io.h"
#include "messages.h"
#include "platform/cp949.h"
#include "protocol/frame.h"

namespace znet {

bool CNet::SendFrame(const NetPacket& request, bool* sentAny) {
    // Unsigned difference: the tick count wraps like a 32-bit Windows tick count.
    bool idle = clock_.TickCount() - lastActivity_.load() >= kIdleRenewalMs;
    // An order sent into a connection the server has already ended would be lost with no way to send it
    // again; a fresh connection costs a login instead.
    if (idle || stale_ || (IsOrder(request) && PeerGone())) {
        // The old socket goes before ConnectNow opens a new one. Unless the login succeeds
        // (Handshake sets connected_ again), the handle is left not connected and SendFrame
        // returns false with the login's error.
        CloseSocket();
        connected_ = false;
        // Null login and session make Handshake use storedLogin_ and storedSession_; the server is
        // passed only if one was stored.
        if (!ConnectNow(nullptr, nullptr, hasStoredServer_ ? storedServer_.c_str() : nullptr)) return false;
    }
    return SendFrameNow(request, sentAny);
}

bool CNet::SendFrameNow(const NetPacket& request, bool* sentAny) {
    protocol::FrameHeader header;
    header.type = request.type;
    header.status = 0;
    header.length = static_cast<std::uint32_t>(request.length);
    const protocol::HeaderBytes bytes = protocol::EncodeHeader(header);
    SendResult r =
        SendAll(socket_, bytes.data(), bytes.size(), request.data, static_cast<std::size_t>(request.length));
    // r.sent counts bytes over header and body together, so any partial send of either part sets
    // sentAny.
    if (sentAny && r.sent > 0) *sentAny = true;
    if (!r.ok) {
        // Fewer bytes sent than the header holds selects the header message; otherwise the body
        // message is used.
        error_.SetSystem(r.code, r.sent < bytes.size() ? kMsgHeaderSendFailed : kMsgBodySendFailed);
        return false;
    }
    // Only a complete send refreshes the idle clock, so the renewal interval in SendFrame counts
    // from the last whole frame.
    lastActivity_ = clock_.TickCount();
    return true;
}

// Loops until at least need bytes lie between inboxBegin_ and inboxEnd_. For example, with begin
// 10, end 14 and need 16, the 4 bytes move to the front, end becomes 4, and up to the buffer size
// minus 4 is read next.
IoResult CNet::FillInbox(std::size_t need, int timeoutMs, const Deadline* within) {
    while (inboxEnd_ - inboxBegin_ < need) {
        if (inboxBegin_ > 0) {
            std::memmove(inbox_.data(), inbox_.data() + inboxBegin_, inboxEnd_ - inboxBegin_);
            inboxEnd_ -= inboxBegin_;
            inboxBegin_ = 0;
        }
        int code = 0;
        long n;
        if (within) {
            n = ReceiveSomeBy(socket_, inbox_.data() + inboxEnd_, inbox_.size() - inboxEnd_, *within, wakeFd_,
                              code);
        } else if (inboxEnd_ == 0) {
            // Nothing buffered: the reply is still on its way, so block in the read itself.
            const int ms = PollMillis(timeoutMs);
            // SO_RCVTIMEO is changed only when the rounded value differs from the last one set,
            // saving a setsockopt per reply; 2500 ms rounds to 2000. If setting fails, the values
            // stay unequal and the poll-based read is used instead.
            if (ms != 0 && receiveTimeoutMs_ != ms && SetReceiveTimeout(socket_, timeoutMs))
                receiveTimeoutMs_ = ms;
            n = ms != 0 && receiveTimeoutMs_ == ms
                    ? ReceiveBlocking(socket_, inbox_.data(), inbox_.size(), timeoutMs, wakeFd_, code)
                    : ReceiveSome(socket_, inbox_.data(), inbox_.size(), timeoutMs, wakeFd_, code, true);
        } else {
            n = ReceiveSome(socket_, inbox_.data() + inboxEnd_, inbox_.size() - inboxEnd_, timeoutMs, wakeFd_,
                            code);
        }
        // Code 0 here stands for a time-out or the peer ending the connection; ReceiveFrame
        // reports it as NET_ERR_TIMEOUT.
        if (n < 0) return {false, code};
        inboxEnd_ += static_cast<std::size_t>(n);
    }
    return {true, 0};
}

bool CNet::ReceiveFrame(NetPacket& reply, NetTarget* sink, NetPacket* context, const Deadline* within) {
    std::free(reply.data);
    reply.data = nullptr;
    reply.length = 0;
    // The body reads below use this descriptor directly, bypassing the inbox.
    const int fd = socket_;

    // Without within, reply.timeoutMs bounds each wait separately rather than the whole frame.
    IoResult got = FillInbox(protocol::kHeaderSize, reply.timeoutMs, within);
    if (!got.ok) {
        error_.SetSystem(got.code ? got.code : NET_ERR_TIMEOUT, kMsgHeaderReceiveFailed);
        return false;
    }
    protocol::FrameHeader header;
    const auto* head = reinterpret_cast<const std::uint8_t*>(inbox_.data() + inboxBegin_);
    // The header bytes count as consumed even if decoding fails.
    inboxBegin_ += protocol::kHeaderSize;
    // An absurd length is as malformed as a wrong magic; allocating it would be the real failure.
    if (protocol::DecodeHeader(head, header) != protocol::HeaderResult::Ok) {
        error_.Set(NET_ERR_INVALID_DATA, platform::Cp949(kMsgBadHeader) + kInvalidDataText);
        return false;
    }
    reply.type = header.type;
    reply.flag = header.status;
    const std::size_t length = header.length;
    // One extra byte holds the terminator written at the end, so reply.data is always
    // NUL-terminated; a zero length still gets a 1-byte buffer.
    auto* data = static_cast<char*>(std::malloc(length + 1));
    if (!data) {
        error_.SetSystem(ENOMEM, kMsgBodyReceiveFailed);
        return false;
    }

    const bool progress = sink && sink->send;
    // Body bytes that arrived with the header are taken first. With length 100 and 40 buffered, 40
    // are copied here and the other 60 are read from fd.
    std::size_t received = std::min(length, inboxEnd_ - inboxBegin_);
    std::memcpy(data, inbox_.data() + inboxBegin_, received);
    inboxBegin_ += received;
    auto report = [&] {
        if (progress) {
            // Computed in 64 bits so received * 100 cannot overflow; 40 of 100 gives 40. length is
            // never 0 here, because report runs only after bytes were received.
            auto percent = static_cast<std::intptr_t>(static_cast<std::uint64_t>(received) * 100 / length);
            Notify(sink, WM_NET_PROGRESS, context, percent);
        }
    };
    if (received > 0) report();

    IoResult body{true, 0};
    // A shared deadline takes precedence; without a sink the body is read in one call; with one,
    // it is read chunk by chunk with a report after each. A fully buffered body skips the loop.
    if (received < length && within) {
        body = ReceiveExactBy(fd, data + received, length - received, *within, wakeFd_);
    } else if (received < length && !progress) {
        body = ReceiveExact(fd, data + received, length - received, reply.timeoutMs, wakeFd_);
    } else {
        while (received < length) {
            long n = ReceiveSome(fd, data + received, length - received, reply.timeoutMs, wakeFd_, body.code);
            if (n <= 0) {
                body.ok = false;
                break;
            }
            received += static_cast<std::size_t>(n);
            report();
        }
    }
    if (!body.ok) {
        std::free(data);
        // code 0 (time-out or peer closed) becomes NET_ERR_TIMEOUT, and the partly filled buffer
        // is freed.
        error_.SetSystem(body.code ? body.code : NET_ERR_TIMEOUT, kMsgBodyReceiveFailed);
        return false;
    }
    data[length] = '\0';
    reply.data = data;
    reply.length = static_cast<std::int32_t>(length);
    return true;
}

}  // namespace znet
