// The asynchronous worker: notifications, multi-part replies, sharing the socket with the synchronous
// path, and freeing the handle while the worker waits inside a notification.
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <thread>

#include "messages.h"
#include "net_fixture.h"
#include "packets.h"
#include "platform/cp949.h"
#include "recorder.h"

namespace znet::test {
namespace {

using Worker = NetFixture;

// Answers the request "q" with the listed frames (status, text) and echoes every other request.
ScriptPeer::Handler Replies(std::vector<std::pair<std::uint8_t, std::string>> parts) {
    // The parts are captured by value so the handler outlives the argument. Only a body of exactly
    // "q\x01" gets the scripted frames, in order; any other body is echoed with status 'S', which
    // lets the synchronous probes in the tests below tell their reply apart.
    return [parts](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        if (f.body != "q\x01") {
            link.SendFrame(f.type, 'S', f.body);
            return;
        }
        for (const auto& [status, text] : parts) link.SendFrame(f.type, status, text);
    };
}

// A single async request is checked to produce STARTED first, then PROGRESS at 100 right before
// REPLY. It also checks the reply's type, status and echoed text.
TEST_F(Worker, OneReplyIsStartedProgressedAndDelivered) {
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Recorder recorder;
    Packet request(283, "from\x01to\x01");
    ASSERT_TRUE(net.RequestAsync(&request, recorder.Target()));
    ASSERT_TRUE(recorder.WaitFor(WM_NET_REPLY));
    auto notes = recorder.Notes();
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(notes.front().message, WM_NET_STARTED);
    EXPECT_EQ(notes[notes.size() - 2].message, WM_NET_PROGRESS);
    EXPECT_EQ(notes[notes.size() - 2].percent, 100);
    EXPECT_EQ(notes.back().message, WM_NET_REPLY);
    EXPECT_EQ(notes.back().replyType, 27);
    EXPECT_EQ(notes.back().replyStatus, 'S');
    EXPECT_EQ(notes.back().text, "from\x01to\x01");
    // Every note carries the packet's address as its request key, which is how a receiver matches
    // notes to the request that caused them.
    for (const auto& n : notes) EXPECT_EQ(n.request, reinterpret_cast<std::uintptr_t>(&request));
}

// One table row: the request code, the frames the peer sends in order, and how many of them the
// worker must report as replies.
struct MultiPart {
    const char* name;
    std::uint16_t code;
    std::vector<std::pair<std::uint8_t, std::string>> parts;
    std::size_t delivered;  // parts the worker reads before it ends the request
};

TEST_F(Worker, MultiPartRepliesAreReadToTheLastPart) {
    // The rows pin where each code's reply ends. For 26 + 256, the part whose second field is 0 is
    // the last. For 283, a part flagged E, a part with an empty flag, or a part whose status is
    // not 'S' is the last.
    const MultiPart cases[] = {
        {"basic data counting down",
         26 + 256,
         {{'S',
           "x\x01"
           "3\x01"},
          {'S',
           "x\x01"
           "0\x01"}},
         2},
        {"basic data single",
         26 + 256,
         {{'S',
           "x\x01"
           "0\x01"}},
         1},
        {"history flags then E",
         283,
         {{'S',
           "1\x01N\x01"
           "0\x01"},
          {'S',
           "1\x01N\x01"
           "0\x01"},
          {'S',
           "1\x01"
           "E\x01"
           "0\x01"}},
         3},
        {"history empty flag ends",
         283,
         {{'S',
           "1\x01\x01"
           "0\x01"}},
         1},
        {"history refusal ends", 283, {{'X', "1\x01N\x01"}}, 1},
    };
    // Each case gets its own peer and rewrites the ini with that peer's port, so the login and the
    // request go to this case's server.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptPeer p;
        std::vector<std::pair<std::uint8_t, std::string>> parts = c.parts;
        // A trailing frame that must stay unread when the parts ended where they should.
        parts.push_back({'S', "after"});
        p.onRequest = Replies(parts);
        p.Start();
        dir.WriteIni("127.0.0.1", p.Port());
        CNet net;
        ASSERT_TRUE(LogIn(net));
        Recorder recorder;
        Packet request(c.code, "q\x01");
        ASSERT_TRUE(net.RequestAsync(&request, recorder.Target()));
        // Waits until c.delivered REPLY notes have arrived, not just the first.
        ASSERT_TRUE(recorder.WaitFor(WM_NET_REPLY, c.delivered));
        // The worker is done once a synchronous request gets through; it must then get the frame that
        // followed the last part, and no further part may have been reported.
        Packet sync(267, "s\x01");
        Reply reply;
        // peer.WaitFor retries the request until it succeeds. Request is refused with busy while
        // the worker still holds the socket, so success means the worker has stopped reading.
        ASSERT_TRUE(p.WaitFor([&] { return net.Request(&sync, &reply); }));
        // Seeing "after" here proves the worker did not consume the frame that followed the last
        // expected part.
        EXPECT_EQ(reply.Text(), "after");
        std::size_t replies = 0;
        for (const auto& n : recorder.Notes()) replies += n.message == WM_NET_REPLY;
        EXPECT_EQ(replies, c.delivered);
        std::vector<std::string> texts;
        for (const auto& n : recorder.Notes())
            if (n.message == WM_NET_REPLY) texts.push_back(n.text);
        // The loop is bounded by both sizes, so a shortfall in replies is caught by the count
        // check above rather than by indexing past the end.
        for (std::size_t i = 0; i < texts.size() && i < c.parts.size(); ++i)
            EXPECT_EQ(texts[i], c.parts[i].second);
    }
}

TEST_F(Worker, ServerMessageGivesExactlyOneMessageAndNoReply) {
    // The server text is built in CP949, the encoding the library exchanges; Cp949 throws if the
    // literal had no CP949 form.
    const std::string text = platform::Cp949("조회 기간이 너무 깁니다.");
    peer.onRequest = Replies({{'M', text}});
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Recorder recorder;
    Packet request(283, "q\x01");
    ASSERT_TRUE(net.RequestAsync(&request, recorder.Target()));
    ASSERT_TRUE(recorder.WaitFor(WM_NET_MESSAGE));
    // A synchronous request afterwards proves the worker finished (it shares busy and the socket).
    Packet sync(267, "s\x01");
    Reply reply;
    ASSERT_TRUE(peer.WaitFor([&] { return net.Request(&sync, &reply); }));
    std::size_t messages = 0, replies = 0;
    for (const auto& n : recorder.Notes()) {
        messages += n.message == WM_NET_MESSAGE;
        replies += n.message == WM_NET_REPLY;
        if (n.message == WM_NET_MESSAGE) {
            EXPECT_EQ(n.text, text);
        }
    }
    EXPECT_EQ(messages, 1u);
    EXPECT_EQ(replies, 0u);
    // The echo shows the M frame left nothing behind that could be taken for the synchronous
    // reply.
    EXPECT_EQ(reply.Text(), "s\x01");
}

// With a null target no notes exist to wait on, so the test waits on the peer's request count
// instead.
TEST_F(Worker, NullTargetPerformsTheRequestSilently) {
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Packet request(283, "silent\x01");
    ASSERT_TRUE(net.RequestAsync(&request, nullptr));
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Requests().size() == 1; }));
    Packet sync(267, "s\x01");
    Reply reply;
    ASSERT_TRUE(peer.WaitFor([&] { return net.Request(&sync, &reply); }));
    EXPECT_EQ(reply.Text(), "s\x01");  // the async reply was consumed by the worker, not taken for this one
    ASSERT_EQ(peer.Requests().size(), 2u);
    EXPECT_EQ(peer.Requests()[0].body, "silent\x01");
}

// The first request is held inside its STARTED notification, so the second is surely still queued
// behind it.
TEST_F(Worker, AWorkerEndedByAnExceptionGivesBusyBackAndFailsEveryWaitingRequest) {
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Recorder recorder;
    Packet first(283, "a\x01"), second(283, "b\x01");
    const auto firstKey = reinterpret_cast<std::uintptr_t>(&first);
    recorder.HoldOn(WM_NET_STARTED);
    ASSERT_TRUE(net.RequestAsync(&first, recorder.Target()));
    ASSERT_TRUE(recorder.WaitHeld());
    ASSERT_TRUE(net.RequestAsync(&second, recorder.Target()));
    // The handler is installed before Release. Its condition matches only the first request's
    // STARTED, which is the note being held.
    recorder.onNote = [firstKey](const Recorder::Note& n) {
        if (n.message == WM_NET_STARTED && n.request == firstKey) throw std::runtime_error("handler failed");
    };
    recorder.Release();
    // Both the failing request and the one still waiting must get FAILED, in queue order.
    ASSERT_TRUE(recorder.WaitFor(WM_NET_FAILED, 2));
    std::vector<std::uintptr_t> failed;
    for (const auto& n : recorder.Notes())
        if (n.message == WM_NET_FAILED) failed.push_back(n.request);
    EXPECT_EQ(failed, (std::vector<std::uintptr_t>{firstKey, reinterpret_cast<std::uintptr_t>(&second)}));

    Packet sync(267, "s\x01");
    Reply reply;
    // After the worker has ended, the synchronous path still works, but new async requests are
    // refused with NET_ERR_WORKER_ENDED.
    EXPECT_TRUE(net.Request(&sync, &reply)) << "busy must not stay set";
    EXPECT_EQ(reply.Text(), "s\x01");
    Packet later(283, "c\x01");
    EXPECT_FALSE(net.RequestAsync(&later, recorder.Target()));
    EXPECT_EQ(net.ErrorNo(), NET_ERR_WORKER_ENDED);
    EXPECT_EQ(net.ErrorMessage(), platform::Cp949(kMsgWorkerEnded));
}

// Three malformed packets: null, a negative length, and a length of 5 with no data behind it. Both
// the async and the sync entry must refuse each with EINVAL.
TEST_F(Worker, MalformedPacketsAreRefusedAndTheWorkerKeepsRunning) {
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Packet negative(283, "q\x01");
    negative.length = -1;
    Packet noData(283);
    noData.length = 5;
    // A null request is the worker's own end marker: taken from a caller it would end the worker.
    NetPacket* const bad[] = {nullptr, &negative, &noData};
    for (NetPacket* p : bad) {
        Reply reply;
        EXPECT_FALSE(net.RequestAsync(p, nullptr));
        EXPECT_EQ(net.ErrorNo(), EINVAL);
        EXPECT_FALSE(net.Request(p, &reply));
        EXPECT_EQ(net.ErrorNo(), EINVAL);
    }
    Recorder recorder;
    Packet request(283, "q\x01");
    ASSERT_TRUE(net.RequestAsync(&request, recorder.Target()));
    ASSERT_TRUE(recorder.WaitFor(WM_NET_REPLY));
    // Only the valid request reached the server, so none of the refused packets was sent by either
    // path.
    EXPECT_EQ(peer.Requests().size(), 1u);
}

TEST_F(Worker, FailedReceptionIsReportedAndTheNextRequestStartsClean) {
    int served = 0;
    peer.onRequest = [&served](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        if (served++ == 0) {
            // The header claims 0xFFFFFFF0 body bytes, so the worker must fail on the header
            // alone.
            link.SendHeader(f.type, 'S', 0xFFFFFFF0u);  // abnormal length: rejected before any body
            link.SendFrame(f.type, 'S', "late");        // must not pass for the next reply
            return;
        }
        link.SendFrame(f.type, 'S', f.body);
    };
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Recorder recorder;
    Packet request(283, "q\x01");
    ASSERT_TRUE(net.RequestAsync(&request, recorder.Target()));
    ASSERT_TRUE(recorder.WaitFor(WM_NET_FAILED));
    EXPECT_EQ(net.ErrorNo(), NET_ERR_INVALID_DATA);
    EXPECT_EQ(recorder.Messages(), (std::vector<std::uint32_t>{WM_NET_STARTED, WM_NET_FAILED}));
    // Nonzero lparam means the FAILED note carries the reply packet of the failed reception.
    EXPECT_NE(recorder.Notes().back().lparam, 0);  // a failed reception carries its reply packet
    Packet sync(267, "s\x01");
    Reply reply;
    // The echo, rather than "late", shows the stale frame was not taken as this reply.
    ASSERT_TRUE(peer.WaitFor([&] { return net.Request(&sync, &reply); }));
    EXPECT_EQ(reply.Text(), "s\x01");
}

TEST_F(Worker, FailedSendReconnectsOnceAndReportsFailureWithoutAReply) {
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    // With the server gone, the next sync request's reconnect fails.
    peer.Stop();
    // A synchronous request that cannot reconnect leaves the handle "connected" without a socket, so
    // the worker's next send fails for certain.
    Packet sync(267, "s\x01");
    Reply reply;
    ASSERT_FALSE(net.Request(&sync, &reply));
    ASSERT_TRUE(net.IsConnected());

    Recorder lost;
    Packet request(283, "q\x01");
    ASSERT_TRUE(net.RequestAsync(&request, lost.Target()));
    ASSERT_TRUE(lost.WaitFor(WM_NET_FAILED));
    EXPECT_EQ(lost.Messages(), (std::vector<std::uint32_t>{WM_NET_STARTED, WM_NET_FAILED}));
    EXPECT_EQ(lost.Notes().back().lparam, 0);  // no send succeeded: no reply packet
    // The worker's single reconnect attempt fails too, so the error is the refused connection, not
    // the send error.
    EXPECT_EQ(net.ErrorNo(), ECONNREFUSED);
    // rfind(x, 0) == 0 is a starts-with test: the message begins with the connect-failed text and
    // may carry more after it.
    EXPECT_EQ(net.ErrorMessage().rfind(platform::Cp949(kMsgConnectFailed), 0), 0u) << net.ErrorMessage();
    EXPECT_TRUE(net.IsConnected());

    // With a server back, the failed send is followed by a login and the same request once more.
    ScriptPeer again;
    again.Start();
    // The handle reads the ini when it reconnects, so pointing it at the new peer is what lets the
    // retried send succeed.
    dir.WriteIni("127.0.0.1", again.Port());
    Recorder found;
    // The same packet is sent again; the new server must see exactly one login and one request.
    ASSERT_TRUE(net.RequestAsync(&request, found.Target()));
    ASSERT_TRUE(found.WaitFor(WM_NET_REPLY));
    EXPECT_EQ(found.Notes().front().message, WM_NET_STARTED);
    EXPECT_EQ(found.Notes().back().text, "q\x01");
    EXPECT_EQ(again.Logins(), 1);
    EXPECT_EQ(again.Requests().size(), 1u);
}

TEST_F(Worker, AnOrderWhoseReplyIsLostFailsAsUnconfirmedAndIsNotSentAgain) {
    // Type 26 frames get a dropped connection instead of an answer; all others are echoed.
    peer.onRequest = [](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        if (f.type == 26)
            link.Close();
        else
            link.SendFrame(f.type, 'S', f.body);
    };
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Recorder recorder;
    // The error is written on the notifying thread and read on the test thread, hence atomic. It
    // starts at -1, meaning not yet seen.
    std::atomic<int> errorSeen{-1};
    // The window reads the error while it handles the failure.
    recorder.onNote = [&](const Recorder::Note& n) {
        if (n.message == WM_NET_FAILED) errorSeen = net.ErrorNo();
    };
    Packet order(282, "order\x01");
    ASSERT_TRUE(net.RequestAsync(&order, recorder.Target()));
    // peer.WaitFor serves here as a generic poll until the notification has run.
    ASSERT_TRUE(peer.WaitFor([&] { return errorSeen != -1; }));
    EXPECT_EQ(recorder.Messages(), (std::vector<std::uint32_t>{WM_NET_STARTED, WM_NET_FAILED}));
    EXPECT_EQ(errorSeen, NET_ERR_ORDER_UNCONFIRMED);
    EXPECT_EQ(net.ErrorMessage(), platform::Cp949("주문을 보냈으나 서버의 응답을 받지 못했습니다.\n"
                                                  "주문이 접수되었는지 접수이력에서 확인해 주십시오."));

    Packet sync(267, "s\x01");
    Reply reply;
    // The failed order must not block later requests; the sync one goes through, on a new
    // connection if needed.
    ASSERT_TRUE(peer.WaitFor([&] { return net.Request(&sync, &reply); })) << net.ErrorMessage();
    EXPECT_EQ(reply.Text(), "s\x01");
    net.Disconnect();
    // Two ended connections are the one dropped on the order and the one closed by Disconnect.
    // After both have ended, the request list holds everything the server ever saw.
    ASSERT_TRUE(peer.WaitFor([&] { return peer.EndedConnections().size() == 2; }));
    std::size_t orders = 0;
    for (const auto& f : peer.Requests()) orders += f.type == 26;
    // Exactly one type 26 frame across both connections: the order was not resent.
    EXPECT_EQ(orders, 1u);
}

TEST_F(Worker, SynchronousAndAsynchronousExchangesRefuseEachOtherWith54) {
    std::mutex gate;
    // The test holds the mutex; the peer's handler for "slow" blocks on it until unlock, keeping
    // the worker mid-exchange.
    gate.lock();
    peer.onRequest = [&gate](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        if (f.body == "slow\x01") {
            gate.lock();  // answered only once the test has seen the refusal
            gate.unlock();
        }
        link.SendFrame(f.type, 'S', f.body);
    };
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    Recorder recorder;
    Packet slow(283, "slow\x01");
    ASSERT_TRUE(net.RequestAsync(&slow, recorder.Target()));
    // Waiting until "slow" reached the server ensures the worker owns the exchange before the sync
    // request is tried.
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Requests().size() == 1; }));
    Packet sync(267, "s\x01");
    Reply reply;
    EXPECT_FALSE(net.Request(&sync, &reply));
    EXPECT_EQ(net.ErrorNo(), NET_ERR_BUSY);
    EXPECT_EQ(net.ErrorMessage(), platform::Cp949(kMsgBusy));
    gate.unlock();
    ASSERT_TRUE(recorder.WaitFor(WM_NET_REPLY));
    // Once the async reply is in, the synchronous path is open again.
    ASSERT_TRUE(peer.WaitFor([&] { return net.Request(&sync, &reply); }));
}

TEST_F(Worker, RequestQueuedDuringASynchronousRequestStartsRightAfterIt) {
    // The handler is created before net exists, so it reaches the handle through this pointer, set
    // right after construction.
    CNet* handle = nullptr;
    Recorder recorder;
    Packet queued(283, "queued\x01");
    bool queuedOk = false;
    peer.onRequest = [&](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        // This runs on the peer thread while the sync Request is still waiting for its reply, so
        // the async request is queued during it.
        if (f.body == "sync\x01") queuedOk = handle->RequestAsync(&queued, recorder.Target());
        link.SendFrame(f.type, 'S', f.body);
    };
    peer.Start();
    CNet net;
    handle = &net;
    ASSERT_TRUE(LogIn(net));
    Packet sync(267, "sync\x01");
    Reply reply;
    ASSERT_TRUE(net.Request(&sync, &reply));
    EXPECT_TRUE(queuedOk);
    EXPECT_EQ(reply.Text(), "sync\x01");
    // The caller's next request comes at once, yet the queued one goes first: it is refused with 54
    // until the worker is done, never sent ahead of the waiting request.
    Packet next(267, "next\x01");
    Reply nextReply;
    // next is refused while queued is served and is retried until it goes through.
    ASSERT_TRUE(peer.WaitFor([&] { return net.Request(&next, &nextReply); }));
    ASSERT_TRUE(recorder.WaitFor(WM_NET_REPLY));
    EXPECT_EQ(recorder.Notes().back().text, "queued\x01");
    auto requests = peer.Requests();
    // Server order sync, queued, next confirms the queued request went out before the caller's
    // next one.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].body, "queued\x01");
    EXPECT_EQ(requests[2].body, "next\x01");
}

// The worker is held inside a STARTED notification while the handle is freed.
TEST_F(Worker, FreeWhileTheWorkerIsInsideANotification) {
    peer.Start();
    const int before = CNet::LiveCount();
    auto net = std::make_unique<CNet>();
    ASSERT_TRUE(LogIn(*net));
    Recorder recorder;
    recorder.HoldOn(WM_NET_STARTED);
    Packet request(283, "q\x01");
    ASSERT_TRUE(net->RequestAsync(&request, recorder.Target()));
    ASSERT_TRUE(recorder.WaitHeld());
    // The notification does not return in time: Free gives up waiting, the worker frees the object.
    CNet::Free(std::move(net), std::chrono::milliseconds(20));
    EXPECT_EQ(CNet::LiveCount(), before + 1);
    recorder.Release();
    // After the notification returns, the worker itself releases the object, bringing LiveCount
    // back.
    ASSERT_TRUE(peer.WaitFor([&] { return CNet::LiveCount() == before; }));
    // Nothing is reported once the handle is gone.
    EXPECT_EQ(recorder.Messages(), std::vector<std::uint32_t>{WM_NET_STARTED});
}

TEST_F(Worker, FreeWithQueuedWorkJoinsTheWorker) {
    // The peer never answers, so the first request stays outstanding while the second waits in the
    // queue.
    peer.onRequest = [](ScriptPeer::Link&, const ScriptPeer::Frame&) {};  // never answers
    peer.Start();
    const int before = CNet::LiveCount();
    auto net = std::make_unique<CNet>();
    ASSERT_TRUE(LogIn(*net));
    Packet first(283, "a\x01"), second(283, "b\x01");
    ASSERT_TRUE(net->RequestAsync(&first, nullptr));
    ASSERT_TRUE(net->RequestAsync(&second, nullptr));
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Requests().size() == 1; }));
    // Free returns within its 10 s with the object gone, and the second queued request was never
    // sent to the server.
    CNet::Free(std::move(net), std::chrono::seconds(10));
    EXPECT_EQ(CNet::LiveCount(), before);
    EXPECT_EQ(peer.Requests().size(), 1u);
}

}  // namespace
}  // namespace znet::test
