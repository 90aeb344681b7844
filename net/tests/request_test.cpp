// The synchronous request: refusals, the reconnect-and-retry rule, the idle renewal and freeing a handle
// while a request runs.
#include <cerrno>
#include <cstdlib>
#include <future>
#include <thread>

#include "messages.h"
#include "net_fixture.h"
#include "net_probe.h"
#include "packets.h"
#include "platform/clock.h"
#include "platform/cp949.h"
#include "recorder.h"

namespace znet::test {
namespace {

std::string Cp(const std::string& utf8) {
    return platform::Cp949(utf8);
}

using Request = NetFixture;

TEST_F(Request, WithoutLoginFailsWith1201AndTouchesNothing) {
    peer.Start();
    CNet net;
    Packet request(267, "x\x01");
    Reply reply;
    EXPECT_FALSE(net.Request(&request, &reply));
    EXPECT_EQ(net.ErrorNo(), NET_ERR_NOT_CONNECTED);
    EXPECT_EQ(net.ErrorMessage(), Cp(kMsgNotConnected));
    EXPECT_FALSE(net.RequestAsync(&request, nullptr));
    EXPECT_EQ(net.ErrorNo(), NET_ERR_NOT_CONNECTED);
    EXPECT_EQ(peer.Logins(), 0);
}

TEST_F(Request, ReplyIsReturnedWhateverItsStatus) {
    peer.onRequest = [](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        link.SendFrame(f.type, f.body == "refuse\x01" ? 'X' : 'S', "re:" + f.body);
    };
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    for (const char* body : {"ask\x01", "refuse\x01"}) {
        Packet request(267, body);
        Reply reply;
        reply.data = static_cast<char*>(std::malloc(16));  // replaced, not leaked
        ASSERT_TRUE(net.Request(&request, &reply)) << net.ErrorMessage();
        EXPECT_EQ(reply.type, 11);
        EXPECT_EQ(reply.flag, std::string(body) == "ask\x01" ? 'S' : 'X');
        EXPECT_EQ(reply.Text(), std::string("re:") + body);
    }
}

TEST_F(Request, WithoutReplyFlagSendsOneFrameAndReadsNothing) {
    peer.onRequest = [](ScriptPeer::Link&, const ScriptPeer::Frame&) {};
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Packet request(11, "note\x01");
    Reply reply;
    ASSERT_TRUE(net.Request(&request, &reply));
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Requests().size() == 1; }));
    EXPECT_EQ(peer.Requests()[0].bytes, std::string("\xF7\xA6\x0B\x00\x00\x00\x00\x05note\x01", 13));
    EXPECT_EQ(reply.data, nullptr);
}

TEST_F(Request, PeerClosingAfterEachReplyIsRetriedOnceAfterALogin) {
    peer.onRequest = [](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        link.SendFrame(f.type, 'S', "ok");
        link.Close();
    };
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Packet request(267, "a\x01");
    Reply reply;
    ASSERT_TRUE(net.Request(&request, &reply));
    ASSERT_TRUE(peer.WaitFor([&] { return peer.EndedConnections().size() == 1; }));
    ASSERT_TRUE(net.Request(&request, &reply)) << net.ErrorMessage();
    EXPECT_EQ(reply.Text(), "ok");
    EXPECT_EQ(peer.Logins(), 2);
    EXPECT_EQ(peer.Requests().size(), 2u);
}

TEST_F(Request, BrokenReplyTwiceFailsWithItsErrorAndLeavesAFreshConnection) {
    peer.onRequest = [](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        link.SendBytes(std::string("\xA6\xF7\x0B\x53\x00\x00\x00\x00", 8));
        link.Close();
        (void)f;
    };
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Packet request(267, "a\x01");
    Reply reply;
    EXPECT_FALSE(net.Request(&request, &reply));
    EXPECT_EQ(net.ErrorNo(), NET_ERR_INVALID_DATA);
    EXPECT_EQ(net.ErrorMessage(), Cp(kMsgBadHeader) + kInvalidDataText);
    EXPECT_EQ(peer.Requests().size(), 2u);
    EXPECT_EQ(peer.Logins(), 3);
    EXPECT_TRUE(net.IsConnected());
}

// The server may have stored an order whose reply was lost, so an order that went out is never sent
// again; any other request is sent once more on a fresh connection. Either way the late reply of the lost
// exchange is never taken for the reply of the next request.
TEST_F(Request, AnOrderThatWentOutIsNeverSentAgainWhenItsReplyIsLost) {
    const std::string unconfirmed = Cp(
        "주문을 보냈으나 서버의 응답을 받지 못했습니다.\n주문이 접수되었는지 접수이력에서 확인해 주십시오.");
    struct Case {
        const char* name;
        std::uint16_t code;
        const char* body;  // "drop": the peer reads it and closes; "mute": it does not answer in time
        int timeoutMs;     // below a second: the reply is looked for without waiting
        bool answersLate;  // a muted order's reply comes after the failure, on the connection of the order
        std::size_t sent;
        int logins;  // the next request's included
        int error;
        std::string message;
    };
    const Case cases[] = {
        {"order, connection dropped", 282, "drop\x01", 180000, false, 1, 2, NET_ERR_ORDER_UNCONFIRMED,
         unconfirmed},
        {"order, reply too late", 282, "mute\x01", 1, true, 1, 2, NET_ERR_ORDER_UNCONFIRMED, unconfirmed},
        {"other request, connection dropped", 267, "drop\x01", 180000, false, 2, 3, NET_ERR_TIMEOUT,
         Cp(kMsgHeaderReceiveFailed)},
        // The peer stays silent: the request's own retry opens a connection the peer serves only after.
        {"other request, reply too late", 267, "mute\x01", 1, false, 2, 3, NET_ERR_TIMEOUT,
         Cp(kMsgHeaderReceiveFailed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> letGo;
        std::shared_future<void> late = letGo.get_future().share();
        ScriptPeer p;
        p.onRequest = [late, answersLate = c.answersLate](ScriptPeer::Link& link,
                                                          const ScriptPeer::Frame& f) {
            if (f.body == "drop\x01") {
                link.Close();
            } else if (f.body == "mute\x01") {
                if (answersLate && late.wait_for(std::chrono::seconds(2)) == std::future_status::ready)
                    link.SendFrame(f.type, 'S', "late");
            } else {
                link.SendFrame(f.type, 'S', f.body);
            }
        };
        p.Start();
        dir.WriteIni("127.0.0.1", p.Port());
        CNet net;
        ASSERT_TRUE(LogIn(net));
        Packet request(c.code, c.body);
        Reply reply;
        reply.timeoutMs = c.timeoutMs;
        EXPECT_FALSE(net.Request(&request, &reply));
        EXPECT_EQ(net.ErrorNo(), c.error);
        EXPECT_EQ(net.ErrorMessage().rfind(c.message, 0), 0u) << net.ErrorMessage();
        letGo.set_value();

        Packet next(267, "next\x01");
        Reply nextReply;
        ASSERT_TRUE(net.Request(&next, &nextReply)) << net.ErrorMessage();
        EXPECT_EQ(nextReply.Text(), "next\x01");
        net.Disconnect();
        ASSERT_TRUE(
            p.WaitFor([&] { return p.EndedConnections().size() == static_cast<std::size_t>(p.Logins()); }));
        std::size_t sent = 0;
        for (const auto& f : p.Requests()) sent += f.body == c.body;
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(p.Logins(), c.logins);
    }
}

// The server ends idle connections: an order is then sent on a fresh one instead of into the ended one,
// where it would be lost and could not be sent again.
TEST_F(Request, AnOrderAfterTheServerEndedTheConnectionGoesOutOnceOnAFreshOne) {
    peer.onRequest = [](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        link.SendFrame(f.type, 'S', f.body);
        link.Close();
    };
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Packet request(267, "a\x01");
    Reply reply;
    ASSERT_TRUE(net.Request(&request, &reply));
    ASSERT_TRUE(peer.WaitFor([&] { return CNetProbe(net).PeerGone(); }));
    Packet order(282, "order\x01");
    ASSERT_TRUE(net.Request(&order, &reply)) << net.ErrorMessage();
    EXPECT_EQ(reply.Text(), "order\x01");
    EXPECT_EQ(peer.Logins(), 2);
    ASSERT_EQ(peer.Requests().size(), 2u);
    EXPECT_EQ(peer.Requests()[1].connection, 1);
}

// Nothing of an order that could not go out can be stored: it fails as any request does, and goes out
// once the server is back.
TEST_F(Request, AnOrderThatCouldNotGoOutFailsAsAnyRequestAndGoesOutWhenTheServerIsBack) {
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    peer.Stop();
    ASSERT_TRUE(peer.WaitFor([&] { return CNetProbe(net).PeerGone(); }));
    Packet order(282, "order\x01");
    Reply reply;
    EXPECT_FALSE(net.Request(&order, &reply));
    EXPECT_EQ(net.ErrorNo(), ECONNREFUSED);
    EXPECT_TRUE(peer.Requests().empty());

    ScriptPeer again;
    again.Start();
    dir.WriteIni("127.0.0.1", again.Port());
    ASSERT_TRUE(net.Request(&order, &reply)) << net.ErrorMessage();
    EXPECT_EQ(reply.Text(), "order\x01");
    EXPECT_EQ(again.Requests().size(), 1u);
}

// The short-wait request: one send and one bound for the whole reply, however its bytes arrive; a failure
// takes the connection with it, and the next ordinary request logs in again.
TEST_F(Request, OnceReturnsTheReplyOrFailsWithinItsBoundAndNeverSendsAgain) {
    std::promise<void> letGo;
    std::shared_future<void> late = letGo.get_future().share();
    peer.onRequest = [late](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        if (f.body == "mute\x01") {
            if (late.wait_for(std::chrono::seconds(2)) == std::future_status::ready)
                link.SendFrame(f.type, 'S', "late");
        } else if (f.body == "trickle\x01") {
            // Two seconds for the reply, yet never more than a tenth of a second without a byte.
            const std::string body(20, 't');
            if (!link.SendHeader(f.type, 'S', static_cast<std::uint32_t>(body.size()))) return;
            for (char c : body) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!link.SendBytes(std::string_view(&c, 1))) return;
            }
        } else {
            link.SendFrame(f.type, 'S', f.body);
        }
    };
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Packet ask(267, "ask\x01");
    Reply reply;
    ASSERT_TRUE(net.RequestOnce(&ask, &reply, 5000)) << net.ErrorMessage();
    EXPECT_EQ(reply.Text(), "ask\x01");

    const struct {
        const char* body;
        const char* failure;
    } cases[] = {{"mute\x01", kMsgHeaderReceiveFailed}, {"trickle\x01", kMsgBodyReceiveFailed}};
    // The packet's own time-out bounds each wait alone; the call's bound must hold for all of them.
    reply.timeoutMs = 1000;
    int logins = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Packet request(267, c.body);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(net.RequestOnce(&request, &reply, 1000));
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
            << "the bound was not kept";
        EXPECT_EQ(net.ErrorNo(), NET_ERR_TIMEOUT);
        EXPECT_EQ(net.ErrorMessage().rfind(Cp(c.failure), 0), 0u) << net.ErrorMessage();
        EXPECT_EQ(peer.Logins(), logins);
        if (c.body == std::string("mute\x01")) letGo.set_value();

        Packet next(267, "next\x01");
        ASSERT_TRUE(net.Request(&next, &reply)) << net.ErrorMessage();
        EXPECT_EQ(reply.Text(), "next\x01");
        EXPECT_EQ(peer.Logins(), ++logins);
        std::size_t sent = 0;
        for (const auto& f : peer.Requests()) sent += f.body == c.body;
        EXPECT_EQ(sent, 1u);
    }
}

TEST_F(Request, OnceRefusesAtOnceWhatAnOrdinaryRequestWouldFirstRenewOrWaitFor) {
    peer.onRequest = [](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        link.SendFrame(f.type, 'S', f.body);
        if (f.body == "bye\x01") link.Close();
    };
    peer.Start();
    platform::ManualClock clock;
    CNet net(clock);
    Packet once(267, "once\x01");
    Reply reply;
    auto refused = [&](int code) {
        EXPECT_FALSE(net.RequestOnce(&once, &reply, 1000));
        EXPECT_EQ(net.ErrorNo(), code);
    };
    {
        SCOPED_TRACE("never logged in");
        refused(NET_ERR_NOT_CONNECTED);
    }
    ASSERT_TRUE(LogIn(net));
    {
        SCOPED_TRACE("ten idle minutes");
        clock.Advance(kIdleRenewalMs);
        refused(NET_ERR_NOT_CONNECTED);
        Packet renew(267, "renew\x01");
        ASSERT_TRUE(net.Request(&renew, &reply));
        EXPECT_EQ(peer.Logins(), 2);
    }
    {
        SCOPED_TRACE("ended by the server");
        Packet bye(267, "bye\x01");
        ASSERT_TRUE(net.Request(&bye, &reply));
        ASSERT_TRUE(peer.WaitFor([&] { return CNetProbe(net).PeerGone(); }));
        refused(NET_ERR_NOT_CONNECTED);
        EXPECT_EQ(peer.Logins(), 2);
        Packet again(267, "again\x01");
        ASSERT_TRUE(net.Request(&again, &reply)) << net.ErrorMessage();
        EXPECT_EQ(peer.Logins(), 3);
    }
    {
        SCOPED_TRACE("another request running");
        Recorder recorder;
        recorder.HoldOn(WM_NET_STARTED);
        Packet async(283, "async\x01");
        ASSERT_TRUE(net.RequestAsync(&async, recorder.Target()));
        ASSERT_TRUE(recorder.WaitHeld());
        refused(NET_ERR_BUSY);
        recorder.Release();
        ASSERT_TRUE(recorder.WaitFor(WM_NET_REPLY));
        // The reply is told while the worker still holds the connection; it lets go right after.
        ASSERT_TRUE(peer.WaitFor([&] { return !CNetProbe(net).Busy(); }));
    }
    {
        SCOPED_TRACE("disconnected");
        net.Disconnect();
        refused(NET_ERR_NOT_CONNECTED);
    }
    for (const auto& f : peer.Requests()) EXPECT_NE(f.body, "once\x01");
    EXPECT_EQ(peer.Logins(), 3);
}

TEST_F(Request, ServerGoneFailsWithoutKillingTheProcessAndRecoversLater) {
    peer.onRequest = [](ScriptPeer::Link& link, const ScriptPeer::Frame&) { link.Close(); };
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    peer.Stop();  // the connection ends and nobody listens any more
    Packet request(267, std::string(100000, 'q'));
    Reply reply;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(net.Request(&request, &reply));
        EXPECT_EQ(net.ErrorNo(), ECONNREFUSED);
        EXPECT_EQ(net.ErrorMessage().rfind(Cp(kMsgConnectFailed), 0), 0u);
        // Still "connected", so that the next request tries to reconnect instead of refusing with 1201.
        EXPECT_TRUE(net.IsConnected());
    }
    ScriptPeer again;
    again.Start();
    dir.WriteIni("127.0.0.1", again.Port());
    ASSERT_TRUE(net.Request(&request, &reply)) << net.ErrorMessage();
    EXPECT_EQ(reply.Text(), request.text);
}

TEST_F(Request, TenIdleMinutesRenewTheLoginBeforeTheNextSend) {
    peer.Start();
    platform::ManualClock clock;
    CNet net(clock);
    ASSERT_TRUE(LogIn(net));
    Packet request(267, "a\x01");
    Reply reply;
    clock.Advance(kIdleRenewalMs - 1);
    ASSERT_TRUE(net.Request(&request, &reply));
    EXPECT_EQ(peer.Logins(), 1);
    clock.Advance(kIdleRenewalMs - 1);  // counted from the last send, not from the login
    ASSERT_TRUE(net.Request(&request, &reply));
    EXPECT_EQ(peer.Logins(), 1);
    clock.Advance(kIdleRenewalMs);
    ASSERT_TRUE(net.Request(&request, &reply));
    EXPECT_EQ(peer.Logins(), 2);
    auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_TRUE(frames[3].login);
    EXPECT_EQ(frames[3].connection, 1);
    EXPECT_EQ(frames[4].connection, 1);
}

TEST_F(Request, ErrorTextStaysAfterASuccess) {
    peer.Start();
    CNet net;
    Packet request(267, "a\x01");
    Reply reply;
    EXPECT_FALSE(net.Request(&request, &reply));
    ASSERT_TRUE(LogIn(net));
    ASSERT_TRUE(net.Request(&request, &reply));
    EXPECT_EQ(net.ErrorNo(), NET_ERR_NOT_CONNECTED);
    EXPECT_STREQ(net.ErrorMessageForCaller(), Cp(kMsgNotConnected).c_str());
}

TEST_F(Request, FreeWhileARequestWaitsEndsItPromptly) {
    peer.onRequest = [](ScriptPeer::Link&, const ScriptPeer::Frame&) {};  // never answers
    peer.Start();
    auto net = std::make_unique<CNet>();
    ASSERT_TRUE(LogIn(*net));
    bool result = true;
    CNet* raw = net.get();
    std::thread caller([&] {
        Packet request(267, "a\x01");
        Reply reply;
        result = raw->Request(&request, &reply);
    });
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Requests().size() == 1; }));
    CNet::Free(std::move(net), std::chrono::seconds(10));
    caller.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(peer.Logins(), 1);  // no reconnect once closing
}

}  // namespace
}  // namespace znet::test
