/*
 * Tests the bridge between the network library's worker thread and the UI thread. NetTargetAdapter
 * turns the worker's send calls into calls of a handler on the UI thread, AsyncChannel reports
 * asynchronous requests as Qt signals, and PendingRequests keeps submitted packets until they
 * finish. PumpUntil processes UI events while it waits, and WaitUntil spins without processing, so
 * a test can decide whether a worker blocked in a notification is served. The channel tests log in
 * through a MainWindow against a ScriptedPeer.
 */
#include <gtest/gtest.h>

#include "protocol/services.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>

#include "core/asyncchannel.h"
#include "core/nettargetadapter.h"
#include "core/pendingrequests.h"
#include "scriptedpeer.h"
#include "shell/mainwindow.h"
#include "testsupport.h"

namespace {

using testsupport::PeerReply;
using testsupport::RecordingBoxes;
using testsupport::ScriptedPeer;
using testsupport::TempWorkFolder;

// This processes events for up to 20 ms per round, so a call the worker hands to this thread can
// run while the test waits.
template <typename Pred>
void PumpUntil(Pred done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// This never processes events, so a worker that waits on the UI thread stays blocked. That lets a
// test reach the state where exactly one call is waiting.
template <typename Pred>
void WaitUntil(Pred done) {
    while (!done()) std::this_thread::yield();
}

// A send from the worker must run the handler on the UI thread and return only afterwards. The
// same send made on the UI thread runs at once.
TEST(NetTargetAdapter, RunsAWorkerNotificationOnTheUiThreadAndReturnsAfterIt) {
    QThread* ui = QThread::currentThread();
    QThread* ranOn = nullptr;
    std::vector<std::uint32_t> seen;
    core::NetTargetAdapter adapter([&](std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
        ranOn = QThread::currentThread();
        seen.push_back(message);
        EXPECT_EQ(wparam, 7u);
        EXPECT_EQ(lparam, 42);
    });
    std::atomic<bool> returned{false};
    std::size_t seenWhenReturned = 0;
    std::thread worker([&] {
        // The wparam 7 and lparam 42 must reach the handler unchanged, as the handler checks.
        adapter.target()->send(adapter.target(), WM_NET_REPLY, 7, 42);
        seenWhenReturned = seen.size();
        returned = true;
    });
    // The UI thread must pump here, or the worker's send would wait forever.
    PumpUntil([&] { return returned.load(); });
    worker.join();
    EXPECT_EQ(ranOn, ui);
    EXPECT_EQ(seenWhenReturned, 1u) << "send must not return before the handler has run";

    // A call made on the UI thread itself runs at once.
    adapter.target()->send(adapter.target(), WM_NET_STARTED, 7, 42);
    // The direct call ran before send returned, so both messages are present and in order.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{WM_NET_REPLY, WM_NET_STARTED}));
}

// Progress sends do not wait for the UI thread: all six return while it does not pump, and the
// handler has not yet run. When events are processed, a repeated percent is dropped, so 10, 10,
// 10, 55, 55, 100 arrive as 10, 55, 100.
TEST(NetTargetAdapter, ProgressIsPostedWithoutWaitingAndOnlyWhenThePercentChanges) {
    std::vector<std::intptr_t> percents;
    core::NetTargetAdapter adapter([&](std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
        if (message == WM_NET_PROGRESS) percents.push_back(lparam);
    });
    // The UI thread does not pump while the worker reports: it must not have to.
    std::thread worker([&] {
        for (std::intptr_t p : {10, 10, 10, 55, 55, 100})
            adapter.target()->send(adapter.target(), WM_NET_PROGRESS, 7, p);
    });
    worker.join();
    EXPECT_TRUE(percents.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(percents, (std::vector<std::intptr_t>{10, 55, 100}));
}

// The worker's first send blocks because the UI thread never pumps. Shutdown must release it, the
// second send must return without running, and neither call may run later when events are
// processed.
TEST(NetTargetAdapter, ShutdownReleasesAWaitingWorkerAndSilencesLaterCalls) {
    int handled = 0;
    core::NetTargetAdapter adapter([&](std::uint32_t, std::uintptr_t, std::intptr_t) { ++handled; });
    std::thread worker([&] {
        adapter.target()->send(adapter.target(), WM_NET_STARTED, 1, 0);
        adapter.target()->send(adapter.target(), WM_NET_REPLY, 1, 0);
    });
    // A count of 1 means the worker is blocked inside its first send.
    WaitUntil([&] { return adapter.WaitingCalls() == 1; });
    adapter.Shutdown();  // the UI thread never pumped: without the release this join would hang
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0) << "a call released by the shutdown must not run afterwards";
    EXPECT_EQ(adapter.WaitingCalls(), 0u);
}

// Asynchronous requests through a channel: the library's worker notifies, the channel's signals follow
// on the UI thread after each notification has returned, and the packet is kept until the last one.
using AsyncChannelTest = testsupport::LoginFixture;

// Non-history requests get one row. The history request is the callback's first, index 0, so its
// single part is numbered 1. The slot then calls the server from inside the replied signal and
// must not be refused.
TEST_F(AsyncChannelTest, PartsArriveAsSignalsOnTheUiThreadAndASlotMayCallTheServerAtOnce) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t index, const testsupport::PeerRequest& r) {
        if (r.type != protocol::frametype::kHistory)
            return PeerReply{false, 'S', ScriptedPeer::Rows({{"x"}})};
        return PeerReply{false, 'S',
                         protocol::BuildHistoryPart(index + 1, "E", ScriptedPeer::Rows({{"1", "A"}}))};
    });
    shell::MainWindow main(boxes_, folder_.path());
    LogIn(peer, main);
    auto channel = main.server().OpenChannel();

    QThread* ui = QThread::currentThread();
    std::vector<std::string> events;
    bool allOnUi = true;
    bool followUpDelivered = false;
    QObject::connect(channel.get(), &core::AsyncChannel::started, [&] {
        allOnUi = allOnUi && QThread::currentThread() == ui;
        events.push_back("started");
    });
    QObject::connect(
        channel.get(), &core::AsyncChannel::replied,
        [&](int type, char status, const std::string& text, bool last) {
            allOnUi = allOnUi && QThread::currentThread() == ui;
            // Each event records the type and status as received, whether the part is last, and
            // the text.
            events.push_back(std::to_string(type) + status + (last ? " last " : " more ") + text);
            // The worker has returned from this notification: a request made here is no
            // longer refused as busy.
            followUpDelivered =
                main.server().Call("CTest::FollowUp", protocol::packet::kClients, "K1\x01").delivered;
        });
    // After a successful Submit, both the channel and the server count one pending request until
    // the last signal.
    ASSERT_TRUE(channel->Submit(protocol::packet::kHistory,
                                "K1\x01"
                                "20240101\x01"));
    EXPECT_EQ(channel->InFlight(), 1u);
    EXPECT_EQ(main.server().PendingCount(), 1u);

    PumpUntil([&] { return channel->InFlight() == 0; });
    EXPECT_TRUE(allOnUi);
    const std::string part = protocol::BuildHistoryPart(1, "E", ScriptedPeer::Rows({{"1", "A"}}));
    // Exactly one started signal, then one replied signal carrying the only part, marked last.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "27S last " + part}));
    EXPECT_TRUE(followUpDelivered);
    // The server's pending count returns to zero, so the packet was freed after the last reply.
    EXPECT_EQ(main.server().PendingCount(), 0u);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
    // The peer saw two requests: the history request first, then the follow-up made from the slot.
    ASSERT_EQ(peer.Requests().size(), 2u);
    EXPECT_EQ(peer.Requests()[0].body,
              "K1\x01"
              "20240101\x01");
}

// When the peer hangs up, failed must fire exactly once and the packet must still be freed.
TEST_F(AsyncChannelTest, AFailedRequestEndsWithFailedAndFreesItsPacket) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(),
                      [](std::size_t, const auto&) { return ScriptedPeer::HangUp(); });
    shell::MainWindow main(boxes_, folder_.path());
    LogIn(peer, main);
    auto channel = main.server().OpenChannel();
    int failed = 0;
    QObject::connect(channel.get(), &core::AsyncChannel::failed, [&] { ++failed; });
    ASSERT_TRUE(channel->Submit(protocol::packet::kHistory, "K1\x01"));
    PumpUntil([&] { return channel->InFlight() == 0; });
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(main.server().PendingCount(), 0u);
}

// The test spins without pumping, so the worker stays blocked in its first notification. Close
// must release it so the window can be destroyed, and the started slot must not run after the
// window is gone.
TEST_F(AsyncChannelTest, ClosingTheMainWindowWhileTheWorkerNotifiesDoesNotDeadlock) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const auto&) {
        return PeerReply{false, 'S', ScriptedPeer::Rows({{"1", "A"}})};
    });
    int handled = 0;
    {
        shell::MainWindow main(boxes_, folder_.path());
        LogIn(peer, main);
        auto channel = main.server().OpenChannel();
        QObject::connect(channel.get(), &core::AsyncChannel::started, [&] { ++handled; });
        ASSERT_TRUE(channel->Submit(protocol::packet::kHistory, "K1\x01"));
        // The worker is now blocked in its first notification, waiting for a UI thread that does not pump.
        WaitUntil([&] { return main.server().WaitingNotifications() == 1; });
        main.server().Close();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
}

TEST(PendingRequests, ARequestThatCannotBeQueuedIsNotKept) {
    core::PendingRequests pending;
    // A null handle is refused at once, without being kept.
    EXPECT_EQ(pending.Submit(nullptr, protocol::packet::kHistory, "K1\x01", nullptr), nullptr);
    // A fresh handle that was never connected fails with NET_ERR_NOT_CONNECTED and leaves nothing
    // pending. Finish on an id that was never submitted returns false.
    NetHandle handle = net_Init(0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(pending.Submit(handle, protocol::packet::kHistory, "K1\x01", nullptr), nullptr)
        << "not connected";
    EXPECT_EQ(net_GetErrorNo(handle), NET_ERR_NOT_CONNECTED);
    EXPECT_EQ(pending.size(), 0u);
    EXPECT_FALSE(pending.Finish(12345));
    net_Free(handle);
}

}  // namespace
