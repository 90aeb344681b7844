#pragma once
// The window the library's worker notifies. The worker calls from its own thread and must wait until
// the message has been handled (the reply packet lives only that long), so each call is run on the UI
// thread while the worker waits. Progress is only a number: it is posted without waiting, and only when
// the percentage changed, so that a large reply is not slowed down by the UI thread. Shutting the adapter
// down releases every waiting worker and turns later calls into no-ops: the main window does that before it
// ends the connection, so closing never deadlocks on a worker that is notifying at that moment.
#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "zelvorin_net.h"

namespace core {

class NetTargetAdapter {
  public:
    using Handler = std::function<void(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)>;

    // Must be created on the UI thread; the handler runs there. Destroy it only once the library can no
    // longer call it (after net_Free).
    explicit NetTargetAdapter(Handler handler);
    ~NetTargetAdapter();
    NetTargetAdapter(const NetTargetAdapter&) = delete;
    NetTargetAdapter& operator=(const NetTargetAdapter&) = delete;

    NetTarget* target() { return &target_; }
    void Shutdown();
    bool IsShutDown() const;
    // Worker calls waiting for the UI thread right now.
    std::size_t WaitingCalls() const;

  private:
    static void SendThunk(NetTarget* target, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam);
    void Send(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

    NetTarget target_;
    Handler handler_;
    QObject invoker_;  // lives on the UI thread; queued calls die with it
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool shutDown_ = false;
    std::size_t waiting_ = 0;
    std::intptr_t lastProgress_ = -1;
};

}  // namespace core
