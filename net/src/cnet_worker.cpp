#include <cstdlib>
#include <string>
#include <string_view>

#include "cnet.h"
#include "protocol/services.h"

namespace znet {
namespace {

bool MorePartsFollow(const NetPacket& reply) {
    std::string_view text = reply.data ? std::string_view(reply.data, static_cast<std::size_t>(reply.length))
                                       : std::string_view();
    return protocol::MorePartsFollow(reply.type, reply.flag, text);
}

}  // namespace

void CNet::WorkerMain(CNet* self) {
    try {
        self->Run();
    } catch (...) {
        self->AbandonQueue();
    }
    std::unique_ptr<CNet> last;
    {
        std::lock_guard lock(self->mutex_);
        self->workerDone_ = true;
        last = std::move(self->orphan_);
        self->idle_.notify_all();
    }
}

void CNet::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // Waits while a synchronous exchange holds busy instead of spinning on it; the end marker
            // needs no socket and is taken at once.
            workChanged_.wait(lock, [this] {
                return !queue_.empty() && (!busy_ || busyHandedOn_ || !queue_.front().request);
            });
            job = queue_.front();
            queue_.pop_front();
            if (!job.request) return;
            busyHandedOn_ = false;
            busy_ = true;
            current_ = job;
        }
        Perform(job.target, job.request);
        {
            std::lock_guard lock(mutex_);
            current_ = Job{};
        }
        ReleaseBusy();
    }
}

void CNet::AbandonQueue() {
    std::deque<Job> failed;
    {
        std::lock_guard lock(mutex_);
        workerBroken_ = true;
        if (current_.request) {
            failed.push_back(current_);
            current_ = Job{};
            busy_ = false;
        }
        if (busyHandedOn_) busy_ = busyHandedOn_ = false;
        for (const Job& job : queue_)
            if (job.request) failed.push_back(job);
        queue_.clear();
    }
    // What the broken exchange left on the socket must not pass for the next reply.
    stale_ = true;
    workChanged_.notify_all();
    for (const Job& job : failed) {
        try {
            Notify(job.target, WM_NET_FAILED, job.request, 0);
        } catch (...) {
        }
    }
}

void CNet::Perform(NetTarget* target, NetPacket* request) {
    Notify(target, WM_NET_STARTED, request, 0);
    const bool order = IsOrder(*request);
    bool sentAny = false;
    bool sent = SendFrame(*request, &sentAny);
    if (!sent && !(order && sentAny) && Reconnect(false)) sent = SendFrame(*request, &sentAny);
    if (!sent) {
        if (order && sentAny) OrderUnconfirmed();
        Notify(target, WM_NET_FAILED, request, 0);
        return;
    }
    NetPacket reply{};
    NetPacket_SetCode(&reply, protocol::packet::kReply);
    reply.timeoutMs = request->timeoutMs;
    // The reply buffer goes whatever way this ends, a notification that throws included.
    struct FreeData {
        NetPacket& p;
        ~FreeData() { std::free(p.data); }
    } freeData{reply};
    for (bool first = true;; first = false) {
        bool ok = ReceiveFrame(reply, target, request);
        // Once a reply came, the order is known to the server and this is an ordinary failure.
        if (!ok && first && order) OrderUnconfirmed();
        if (ok && reply.flag == 'M') {
            Notify(target, WM_NET_MESSAGE, request, reinterpret_cast<std::intptr_t>(reply.data));
            break;
        }
        Notify(target, ok ? WM_NET_REPLY : WM_NET_FAILED, request, reinterpret_cast<std::intptr_t>(&reply));
        if (!ok) {
            // Whatever is left of that reply must not be read as the answer to the next request.
            stale_ = true;
            break;
        }
        if (!MorePartsFollow(reply)) break;
    }
}

void CNet::Notify(NetTarget* target, std::uint32_t message, const NetPacket* request, std::intptr_t lparam) {
    // After net_Free began, the window behind the target may be gone.
    if (!target || !target->send || closing_) return;
    target->send(target, message, reinterpret_cast<std::uintptr_t>(request), lparam);
}

}  // namespace znet
