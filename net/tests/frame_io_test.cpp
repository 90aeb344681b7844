// The frame routines over a socket pair: what goes on the wire, what a reply header yields, and the
// error each kind of broken transfer leaves.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "cnet.h"
#include "messages.h"
#include "net_probe.h"
#include "platform/cp949.h"
#include "platform/errtext.h"
#include "protocol/frame.h"
#include "recorder.h"

namespace znet {

namespace {

// Turns UTF-8 expectations into the CP949 bytes the connection object stores its messages in.
std::string Cp(const std::string& utf8) {
    return platform::Cp949(utf8);
}

// Builds a header with the protocol's own encoder, so a case can pick any type, status and length,
// including ones the receiver must reject.
std::string Header(std::uint8_t type, std::uint8_t status, std::uint32_t length) {
    auto h = protocol::EncodeHeader({type, status, length});
    return std::string(reinterpret_cast<const char*>(h.data()), h.size());
}

// The connection object owns fds_[0] from SetUp on, while each test plays the server on fds_[1].
// TearDown frees whatever body reply_ still holds.
class FrameIo : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
        probe_.Adopt(fds_[0]);  // the object closes it
        // A long time-out makes receives wait for the peer instead of polling once and failing
        // (see ShortTimeoutPollsWithoutWaiting).
        reply_.timeoutMs = 180000;
    }
    void TearDown() override {
        std::free(reply_.data);
        if (fds_[1] >= 0) close(fds_[1]);
    }
    void PeerWrite(const std::string& bytes) {
        ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void PeerClose() {
        close(fds_[1]);
        fds_[1] = -1;
    }
    // Reads until n bytes are in or the read reports end of file or an error. A shorter result
    // then shows up as a mismatch in the expectation.
    std::string PeerRead(std::size_t n) {
        std::string out(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            ssize_t r = read(fds_[1], out.data() + got, n - got);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        out.resize(got);
        return out;
    }

    int fds_[2] = {-1, -1};
    CNet net_;
    CNetProbe probe_{net_};
    NetPacket reply_{};
};

TEST_F(FrameIo, RequestHeaderCarriesTypeLengthAndAZeroStatus) {
    std::string body = "ab\x01";
    NetPacket p{};
    NetPacket_SetCode(&p, 267);  // flag 1 must not reach the wire
    p.data = body.data();
    p.length = 3;
    ASSERT_TRUE(probe_.Send(p));
    // Two leading magic bytes, the type byte 11 taken from code 267, a zero status byte and the
    // length 3 as four big-endian bytes, then the body.
    EXPECT_EQ(PeerRead(11), std::string("\xF7\xA6\x0B\x00\x00\x00\x00\x03"
                                        "ab\x01",
                                        11));

    // With no data the header still goes out whole, with length 0, and nothing follows it.
    NetPacket empty{};
    NetPacket_SetCode(&empty, 267);
    ASSERT_TRUE(probe_.Send(empty));
    EXPECT_EQ(PeerRead(8), std::string("\xF7\xA6\x0B\x00\x00\x00\x00\x00", 8));
}

TEST_F(FrameIo, EmptyReplyIsAnEmptyTerminatedText) {
    reply_.data = static_cast<char*>(std::malloc(4));  // a buffer the caller left: replaced, not leaked
    PeerWrite(std::string("\xF7\xA6\x0B\x53\x00\x00\x00\x00", 8));
    ASSERT_TRUE(probe_.Receive(reply_, nullptr, nullptr));
    EXPECT_EQ(reply_.type, 11);
    EXPECT_EQ(reply_.flag, 'S');
    EXPECT_EQ(reply_.length, 0);
    ASSERT_NE(reply_.data, nullptr);
    EXPECT_EQ(reply_.data[0], '\0');
}

// One malformed reply: what the peer writes before closing, and the code and CP949 message the
// receive must leave behind.
struct BrokenReply {
    const char* name;
    std::string bytes;
    int code;
    std::string message;
};

TEST_F(FrameIo, BrokenRepliesLeaveTheirError) {
    const std::string invalid = std::string(kInvalidDataText);
    // Header faults, including a length of 2^31 or one byte over kMaxBodyLength, report 13 with
    // the invalid-data text. A close partway through reports NET_ERR_TIMEOUT with the header or
    // body message.
    const BrokenReply cases[] = {
        {"swapped magic", std::string("\xA6\xF7\x0B\x53\x00\x00\x00\x00", 8), 13,
         Cp(kMsgBadHeader) + invalid},
        {"length 2^31", Header(11, 'S', 0x80000000u), 13, Cp(kMsgBadHeader) + invalid},
        {"length over 256 MiB", Header(11, 'S', protocol::kMaxBodyLength + 1), 13,
         Cp(kMsgBadHeader) + invalid},
        {"closed inside the header", std::string("\xF7\xA6\x0B", 3), NET_ERR_TIMEOUT,
         Cp(kMsgHeaderReceiveFailed) + Cp(platform::SystemText(NET_ERR_TIMEOUT))},
        {"closed inside the body", Header(11, 'S', 100) + "0123456789", NET_ERR_TIMEOUT,
         Cp(kMsgBodyReceiveFailed) + Cp(platform::SystemText(NET_ERR_TIMEOUT))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int pair[2];
        // Each case has its own pair and object, so no error or leftover bytes pass to the next
        // case.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        CNet net;
        CNetProbe probe(net);
        probe.Adopt(pair[0]);
        ASSERT_EQ(write(pair[1], c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
        // Closing at once makes a cut-off reply end in end of file instead of waiting out the 180
        // s time-out.
        close(pair[1]);
        NetPacket reply{};
        reply.timeoutMs = 180000;
        EXPECT_FALSE(probe.Receive(reply, nullptr, nullptr));
        EXPECT_EQ(reply.data, nullptr);
        EXPECT_EQ(net.ErrorNo(), c.code);
        EXPECT_EQ(net.ErrorMessage(), c.message);
    }
}

TEST_F(FrameIo, ShortTimeoutPollsWithoutWaiting) {
    reply_.timeoutMs = 999;  // whole seconds only: no wait at all
    // Nothing was sent and the zero poll fails at once, leaving the header-receive message.
    EXPECT_FALSE(probe_.Receive(reply_, nullptr, nullptr));
    EXPECT_EQ(net_.ErrorNo(), NET_ERR_TIMEOUT);
    EXPECT_EQ(net_.ErrorMessage(), Cp(kMsgHeaderReceiveFailed) + Cp(platform::SystemText(NET_ERR_TIMEOUT)));
}

TEST_F(FrameIo, BodyInPiecesReportsProgressPerPieceEndingAt100) {
    const std::string pieces[] = {"abc", "defgh", "ij"};  // 10 bytes: 30 %, 80 %, 100 %
    test::Recorder recorder;
    std::size_t next = 1;
    // The next piece goes out only once the previous one was reported, so each read sees exactly one.
    recorder.onNote = [&](const test::Recorder::Note&) {
        if (next < 3) PeerWrite(pieces[next++]);
    };
    PeerWrite(Header(27, 'S', 10) + pieces[0]);
    NetPacket context{};
    // The recorder's target gets the notes, and each one names the address of the context packet
    // as its request.
    ASSERT_TRUE(probe_.Receive(reply_, recorder.Target(), &context));
    EXPECT_EQ(std::string(reply_.data, reply_.length), "abcdefghij");
    std::vector<std::intptr_t> percents;
    for (const auto& n : recorder.Notes()) {
        EXPECT_EQ(n.message, WM_NET_PROGRESS);
        EXPECT_EQ(n.request, reinterpret_cast<std::uintptr_t>(&context));
        percents.push_back(n.percent);
    }
    // Each percent matches the bytes received so far over the length 10: 3, then 8, then all 10.
    EXPECT_EQ(percents, (std::vector<std::intptr_t>{30, 80, 100}));
}

TEST_F(FrameIo, SendToAClosedPeerFailsWithTheHeaderMessageAndNoSignal) {
    PeerClose();
    NetPacket p{};
    p.type = 11;
    ASSERT_FALSE(probe_.Send(p));  // without MSG_NOSIGNAL this would end the process
    // The very first write fails, so the code is EPIPE and the message is the header one.
    EXPECT_EQ(net_.ErrorNo(), EPIPE);
    EXPECT_EQ(net_.ErrorMessage(), Cp(kMsgHeaderSendFailed) + Cp(platform::SystemText(EPIPE)));
}

TEST_F(FrameIo, BodyThatBreaksOffAfterTheHeaderGetsTheBodyMessage) {
    std::string body(8 << 20, 'x');  // far more than the socket buffer holds
    NetPacket p{};
    p.type = 11;
    p.data = body.data();
    p.length = static_cast<std::int32_t>(body.size());
    // The reader takes 64 bytes, header included, then closes, so the send breaks off within the
    // body.
    std::thread reader([this] {
        PeerRead(64);
        PeerClose();
    });
    EXPECT_FALSE(probe_.Send(p));
    reader.join();
    EXPECT_EQ(net_.ErrorMessage().rfind(Cp(kMsgBodySendFailed), 0), 0u) << net_.ErrorMessage();
}

}  // namespace
}  // namespace znet
