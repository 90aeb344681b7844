/*
 * Turns the library's worker notifications for one screen's requests into Qt signals. Submit
 * queues a packet through the connection's pending map and records its address in inFlight_.
 * OnNotification drops packets not in flight, copies what it needs while the worker waits, and
 * queues the rest so that signals fire after the notification has returned. Abandon marks every
 * in-flight packet abandoned and cuts the stream; such packets stay in flight until their last
 * notification, when Finish drops them from both sets and frees the packet.
 */
#include "core/asyncchannel.h"

#include <optional>

#include "core/serverconnection.h"
#include "protocol/services.h"
#include "zelvorin_net.h"

namespace core {

AsyncChannel::AsyncChannel(ServerConnection& server)
    : server_(server),
      adapter_(
          server.targets_.Create([this](std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
              OnNotification(message, wparam, lparam);
          })) {}

AsyncChannel::~AsyncChannel() {
    // The adapter may live on with the connection; it must never call back into a channel that is gone.
    adapter_->Shutdown();
}

bool AsyncChannel::Submit(std::uint16_t packetCode, std::string_view request) {
    // Runs before handle_ is read below, so the request goes out over whatever handle that call
    // leaves.
    server_.LogInAgainIfCut();
    NetPacket* packet = server_.pending_.Submit(server_.handle_, packetCode, request, adapter_->target());
    if (!packet) return false;
    // The packet's address is the key both here and in the pending map, and notifications name the
    // packet by that same value.
    inFlight_.insert(reinterpret_cast<std::uintptr_t>(packet));
    // Resetting lets the new request's first progress be signalled even when it equals the
    // previous request's last percentage.
    lastPercent_ = -1;
    return true;
}

std::string AsyncChannel::LastError() const {
    return server_.LastError();
}

void AsyncChannel::Finish(std::uintptr_t packet) {
    // Erasing from abandoned_ first keeps it a subset of inFlight_; the pending packet is freed
    // only for a packet still in flight, so a repeated Finish does nothing.
    abandoned_.erase(packet);
    if (inFlight_.erase(packet)) server_.pending_.Finish(packet);
}

void AsyncChannel::Abandon() {
    // With nothing in flight there is nothing to cut, and the connection is left alone.
    if (inFlight_.empty()) return;
    abandoned_.insert(inFlight_.begin(), inFlight_.end());
    server_.CutStream();
}

namespace {

std::string_view Body(const NetPacket& reply) {
    // No data pointer, or a length of zero or less, gives an empty view, never a view over a null
    // or negative range.
    return reply.data && reply.length > 0
               ? std::string_view(reply.data, static_cast<std::size_t>(reply.length))
               : std::string_view();
}

}  // namespace

void AsyncChannel::OnNotification(std::uint32_t message, std::uintptr_t packet, std::intptr_t lparam) {
    // Notifications for packets this channel did not submit, or has already finished, are dropped.
    if (!inFlight_.count(packet)) return;
    // Runs after the notification has returned and the worker has gone on. `reached` tells the connection
    // whether the server was reached; the packet is let go of at the request's last notification. A
    // request given up meanwhile signals nothing more: its end is the cut, not the server's doing.
    auto later = [this, packet](std::optional<bool> reached, bool last, auto&& signal) {
        QMetaObject::invokeMethod(
            this,
            [this, packet, reached, last, signal = std::forward<decltype(signal)>(signal)] {
                // Read again when the queued call runs, since Abandon may have been called between
                // the notification and now.
                const bool abandoned = abandoned_.count(packet) != 0;
                if (reached && !abandoned) server_.Observe(*reached);
                if (last) Finish(packet);
                if (!abandoned) signal();
            },
            Qt::QueuedConnection);
    };
    // This earlier read decides what is copied now, while the reply packet is still valid.
    const bool abandoned = abandoned_.count(packet) != 0;
    switch (message) {
        case WM_NET_STARTED:
            if (!abandoned) later(std::nullopt, false, [this] { emit started(); });
            break;
        case WM_NET_PROGRESS: {
            const int percent = static_cast<int>(lparam);
            // Repeated percentages are dropped: 40, 40, 55 emits 40 and 55 only.
            if (abandoned || percent == lastPercent_) break;
            lastPercent_ = percent;
            later(std::nullopt, false, [this, percent] { emit progress(percent); });
            break;
        }
        case WM_NET_REPLY: {
            const auto* reply = reinterpret_cast<const NetPacket*>(lparam);
            // A null reply queues nothing, so the packet stays in flight.
            if (!reply) break;
            const std::string_view body = Body(*reply);
            const int type = reply->type;
            const char status = static_cast<char>(reply->flag);
            // Computed even for an abandoned request, so that it is still finished at its last
            // reply.
            const bool last = !protocol::MorePartsFollow(reply->type, reply->flag, body);
            std::string text;
            if (!abandoned) {
                if (sink_)
                    sink_(type, status, body);
                else
                    text.assign(body);
            }
            later(true, last, [this, type, status, text = std::move(text), last] {
                emit replied(type, status, text, last);
            });
            break;
        }
        case WM_NET_MESSAGE: {
            // Copied now because the pointer is only good during the notification; a null pointer
            // gives an empty text.
            std::string text = lparam ? std::string(reinterpret_cast<const char*>(lparam)) : std::string();
            later(true, true, [this, text = std::move(text)] { emit serverMessage(text); });
            break;
        }
        case WM_NET_FAILED:
            // A failure counts as the request's last notification, with the server not reached.
            later(false, true, [this] { emit failed(); });
            break;
        default:
            break;
    }
}

}  // namespace core
