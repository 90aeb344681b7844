#include <cstdlib>
#include <string>
#include <string_view>

#include "cnet.h"
#include "protocol/fields.h"

namespace znet {
namespace {

std::string_view SecondField(const NetPacket& reply) {
    if (!reply.data) return {};
    std::string_view text(reply.data, static_cast<std::size_t>(reply.length));
    std::size_t first = text.find(protocol::kFieldSep);
    if (first == std::string_view::npos) return {};
    text.remove_prefix(first + 1);
    return text.substr(0, text.find(protocol::kFieldSep));
}

// Multi-part replies: the basic data (26) counts the parts still to come; the history (27) carries a
// continuation flag where "E" or nothing marks the last part.
bool MorePartsFollow(const NetPacket& reply) {
    std::string_view second = SecondField(reply);
    if (reply.type == 26) return std::atoi(std::string(second).c_str()) > 0;
    if (reply.type == 27) return reply.flag == 'S' && !second.empty() && second != "E";
    return false;
}

}  // namespace

void CNet::WorkerMain(CNet* self) {
    try {
        self->Run();
    } catch (...) {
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
        }
        Perform(job.target, job.request);
        ReleaseBusy();
    }
}

void CNet::Perform(NetTarget* target, NetPacket* request) {
    Notify(target, WM_NET_STARTED, request, 0);
    bool sent = SendFrame(*request);
    if (!sent && Reconnect(false)) sent = SendFrame(*request);
    if (!sent) {
        Notify(target, WM_NET_FAILED, request, 0);
        return;
    }
    NetPacket reply{};
    NetPacket_SetCode(&reply, 256);
    reply.timeoutMs = request->timeoutMs;
    for (;;) {
        bool ok = ReceiveFrame(reply, target, request);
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
    std::free(reply.data);
}

void CNet::Notify(NetTarget* target, std::uint32_t message, const NetPacket* request, std::intptr_t lparam) {
    // After net_Free began, the window behind the target may be gone.
    if (!target || !target->send || closing_) return;
    target->send(target, message, reinterpret_cast<std::uintptr_t>(request), lparam);
}

}  // namespace znet
