/*
 * Tests that a NetTargetAdapter runs a notification sent from another thread on the UI thread,
 * with the sender blocked until the handler returns, and that Shutdown releases a blocked sender
 * without ever running its call. The asynchronous tests log a CMerintaDlg in on a ScriptedPeer and
 * submit a packet through PendingRequests, with an adapter from the window's targets as the
 * notification target. The handler Finishes the packet on WM_NET_REPLY, and the test waits for
 * that. A last test checks that a packet that cannot be queued is never kept.
 */
#include <gtest/gtest.h>

#include "protocol/services.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>

#include "app/cmerintadlg.h"
#include "app/nettargetadapter.h"
#include "app/pendingrequests.h"
#include "scriptedpeer.h"
#include "testsupport.h"

namespace {

using testsupport::PeerReply;
using testsupport::RecordingBoxes;
using testsupport::ScriptedPeer;
using testsupport::TempWorkFolder;

// Runs the Qt event loop in 20 ms slices so that calls queued from other threads reach the UI
// thread while the test waits.
template <typename Pred>
void PumpUntil(Pred done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Spins without pumping, so a worker that needs the UI thread stays blocked; it is used to reach
// the state where a call is waiting.
template <typename Pred>
void WaitUntil(Pred done) {
    while (!done()) std::this_thread::yield();
}

TEST(NetTargetAdapter, RunsAWorkerNotificationOnTheUiThreadAndReturnsAfterIt) {
    QThread* ui = QThread::currentThread();
    QThread* ranOn = nullptr;
    std::vector<std::uint32_t> seen;
    // The handler records which thread ran it, and it checks that both parameters arrive
    // unchanged.
    app::NetTargetAdapter adapter([&](std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
        ranOn = QThread::currentThread();
        seen.push_back(message);
        EXPECT_EQ(wparam, 7u);
        EXPECT_EQ(lparam, 42);
    });
    std::atomic<bool> returned{false};
    std::size_t seenWhenReturned = 0;
    std::thread worker([&] {
        adapter.target()->send(adapter.target(), WM_NET_PROGRESS, 7, 42);
        // Read on the worker just after send; this is 1 only if send blocked until the UI thread
        // had run the handler.
        seenWhenReturned = seen.size();
        returned = true;
    });
    // Without this pumping the worker's send would wait forever, because only the UI thread runs
    // the handler.
    PumpUntil([&] { return returned.load(); });
    worker.join();
    EXPECT_EQ(ranOn, ui);
    EXPECT_EQ(seenWhenReturned, 1u) << "send must not return before the handler has run";

    // A call made on the UI thread itself runs at once.
    adapter.target()->send(adapter.target(), WM_NET_STARTED, 7, 42);
    // The second call ran at once, so it follows the worker's message in order.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{WM_NET_PROGRESS, WM_NET_STARTED}));
}

TEST(NetTargetAdapter, ShutdownReleasesAWaitingWorkerAndSilencesLaterCalls) {
    int handled = 0;
    app::NetTargetAdapter adapter([&](std::uint32_t, std::uintptr_t, std::intptr_t) { ++handled; });
    std::thread worker([&] {
        adapter.target()->send(adapter.target(), WM_NET_STARTED, 1, 0);
        adapter.target()->send(adapter.target(), WM_NET_REPLY, 1, 0);
    });
    // The worker is now blocked in its first send. Its second send is only reached after Shutdown,
    // and Shutdown must silence it too.
    WaitUntil([&] { return adapter.WaitingCalls() == 1; });
    adapter.Shutdown();  // the UI thread never pumped: without the release this join would hang
    worker.join();
    // Gives any call queued before Shutdown a chance to run; none may.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0) << "a call released by the shutdown must not run afterwards";
    EXPECT_EQ(adapter.WaitingCalls(), 0u);
}

// The library's worker reports an asynchronous request through the adapter; the packet stays in
// PendingRequests until the final notification.
using AsyncRequestTest = testsupport::LoginFixture;

TEST_F(AsyncRequestTest, RepliesArriveOnTheUiThreadAndTheFinalOneFreesThePacket) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const auto&) {
        return PeerReply{false, 'S', ScriptedPeer::Rows({{"1", "A"}})};
    });
    app::CMerintaDlg main(boxes_, folder_.path());
    LogIn(peer, main);

    QThread* ui = QThread::currentThread();
    std::vector<std::uint32_t> messages;
    std::string replyText;
    bool allOnUi = true;
    // On WM_NET_REPLY, lparam points at the reply packet, and wparam is the key that Finish takes.
    // Finishing empties PendingRequests, which ends the wait below.
    app::NetTargetAdapter& target =
        main.targets().Create([&](std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
            allOnUi = allOnUi && QThread::currentThread() == ui;
            messages.push_back(message);
            if (message == WM_NET_REPLY) {
                const auto* reply = reinterpret_cast<const NetPacket*>(lparam);
                replyText.assign(reply->data, static_cast<std::size_t>(reply->length));
                EXPECT_TRUE(main.pending().Finish(wparam));
            }
        });
    // The returned packet pointer is also its key in PendingRequests, as Contains shows.
    NetPacket* request = main.pending().Submit(main.handle(), protocol::packet::kHistory,
                                               "K1\x01"
                                               "20240101\x01",
                                               target.target());
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(main.pending().Contains(reinterpret_cast<std::uintptr_t>(request)));

    // Reaches zero only through the handler's Finish, so the final notification has been handled.
    PumpUntil([&] { return main.pending().size() == 0; });
    EXPECT_TRUE(allOnUi);
    ASSERT_GE(messages.size(), 2u);
    // Only the first and last messages are fixed; any between them, such as progress, are not
    // checked.
    EXPECT_EQ(messages.front(), static_cast<std::uint32_t>(WM_NET_STARTED));
    EXPECT_EQ(messages.back(), static_cast<std::uint32_t>(WM_NET_REPLY));
    EXPECT_EQ(replyText, ScriptedPeer::Rows({{"1", "A"}}));
    EXPECT_EQ(peer.Requests().at(0).body,
              "K1\x01"
              "20240101\x01");
}

// Leaving the block destroys the main window while the worker waits on a UI thread that never
// pumps. The destructor must release the worker rather than wait for it.
TEST_F(AsyncRequestTest, ClosingTheMainWindowWhileTheWorkerNotifiesDoesNotDeadlock) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const auto&) {
        return PeerReply{false, 'S', ScriptedPeer::Rows({{"1", "A"}})};
    });
    int handled = 0;
    app::NetTargetAdapter* target = nullptr;
    {
        app::CMerintaDlg main(boxes_, folder_.path());
        LogIn(peer, main);
        target = &main.targets().Create([&](std::uint32_t, std::uintptr_t, std::intptr_t) { ++handled; });
        ASSERT_NE(
            main.pending().Submit(main.handle(), protocol::packet::kHistory, "K1\x01", target->target()),
            nullptr);
        // The worker is now blocked in its first notification, waiting for a UI thread that does not pump.
        WaitUntil([&] { return target->WaitingCalls() == 1; });
    }
    // A notification released by the destruction must not reach the handler afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
}

TEST(PendingRequests, ARequestThatCannotBeQueuedIsNotKept) {
    app::PendingRequests pending;
    // A null handle gives no packet.
    EXPECT_EQ(pending.Submit(nullptr, protocol::packet::kHistory, "K1\x01", nullptr), nullptr);
    NetHandle handle = net_Init(0);
    ASSERT_NE(handle, nullptr);
    // An initialised but unconnected handle also gives none, and the library records
    // NET_ERR_NOT_CONNECTED.
    EXPECT_EQ(pending.Submit(handle, protocol::packet::kHistory, "K1\x01", nullptr), nullptr)
        << "not connected";
    EXPECT_EQ(net_GetErrorNo(handle), NET_ERR_NOT_CONNECTED);
    EXPECT_EQ(pending.size(), 0u);
    // An unknown key is not in the set, so Finish reports false.
    EXPECT_FALSE(pending.Finish(12345));
    net_Free(handle);
}

}  // namespace
