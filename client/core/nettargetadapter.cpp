/*
 * Bridges the library's C callback to the UI thread. SendThunk recovers the adapter from the
 * target's context. Send then runs the handler directly, posts it, or posts it and blocks the
 * worker until it has run or the adapter is shut down. mutex_ guards shutDown_, waiting_ and
 * lastProgress_, and released_ wakes blocked workers.
 */
#include "core/nettargetadapter.h"

#include <QThread>
#include <memory>

namespace core {

NetTargetAdapter::NetTargetAdapter(Handler handler) : handler_(std::move(handler)) {
    // SendThunk finds the adapter only through this pointer; since the adapter cannot be copied,
    // it keeps pointing at the right object.
    target_.context = this;
    target_.send = &NetTargetAdapter::SendThunk;
}

NetTargetAdapter::~NetTargetAdapter() {
    Shutdown();
}

void NetTargetAdapter::SendThunk(NetTarget* target, std::uint32_t message, std::uintptr_t wparam,
                                 std::intptr_t lparam) {
    static_cast<NetTargetAdapter*>(target->context)->Send(message, wparam, lparam);
}

void NetTargetAdapter::Send(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    if (QThread::currentThread() == invoker_.thread()) {
        // Waiting for ourselves would never end.
        if (!IsShutDown()) handler_(message, wparam, lparam);
        return;
    }
    std::unique_lock lock(mutex_);
    if (shutDown_) return;
    if (message == WM_NET_PROGRESS) {
        // Any other message resets lastProgress_ to -1, so the first progress after it is always
        // posted.
        if (lparam == lastProgress_) return;
        lastProgress_ = lparam;
        QMetaObject::invokeMethod(
            &invoker_,
            [this, message, wparam, lparam] {
                if (!IsShutDown()) handler_(message, wparam, lparam);
            },
            Qt::QueuedConnection);
        return;
    }
    lastProgress_ = -1;
    // Shared with the queued call: whichever of the two ends last frees it.
    auto done = std::make_shared<bool>(false);
    ++waiting_;
    QMetaObject::invokeMethod(
        &invoker_,
        [this, done, message, wparam, lparam] {
            {
                std::lock_guard guard(mutex_);
                // *done already set means the worker stopped waiting after a shutdown, and its
                // packets must not be touched.
                if (shutDown_ || *done) return;
            }
            // The handler runs without the lock, so it may call Shutdown or IsShutDown without
            // deadlocking.
            handler_(message, wparam, lparam);
            std::lock_guard guard(mutex_);
            *done = true;
            released_.notify_all();
        },
        Qt::QueuedConnection);
    // The wait releases mutex_ while blocked, which lets the queued call and Shutdown take it.
    released_.wait(lock, [&] { return *done || shutDown_; });
    // After a shutdown the UI thread must not touch this call's packets any more.
    *done = true;
    --waiting_;
}

void NetTargetAdapter::Shutdown() {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    released_.notify_all();
}

bool NetTargetAdapter::IsShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

std::size_t NetTargetAdapter::WaitingCalls() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

}  // namespace core
