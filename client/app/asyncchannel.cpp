/*
 * Runs asynchronous server requests for one screen. The constructor registers a handler with the
 * connection's notification targets, and Submit hands each request to the connection's pending
 * list with that target, keeping the packet's address as an in-flight key. The library's
 * notifications come to OnNotification, which copies what it needs at once and queues the rest
 * onto the channel's thread. There the connection is told whether the call got through, the packet
 * is finished, and a signal is emitted: started, progress, replied, serverMessage or failed. A
 * packet stays in flight until its last reply part, a server message or a failure arrives.
 */
#include "app/asyncchannel.h"

#include "app/serverconnection.h"
#include "protocol/services.h"
#include "zelvorin_net.h"

namespace app {

// The adapter is owned by the connection's notification targets; the channel holds only a
// reference to it.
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

// Returns false when the pending list refuses the request.
bool AsyncChannel::Submit(std::uint16_t packetCode, std::string_view request) {
    NetPacket* packet = server_.pending_.Submit(server_.handle_, packetCode, request, adapter_->target());
    if (!packet) return false;
    // The packet's address is the key because notifications carry it back as an integer.
    inFlight_.insert(reinterpret_cast<std::uintptr_t>(packet));
    // Resetting to -1 lets the first progress value, even 0, be emitted.
    lastPercent_ = -1;
    return true;
}

std::string AsyncChannel::LastError() const {
    return server_.LastError();
}

void AsyncChannel::Finish(std::uintptr_t packet) {
    // The erase check means a packet that is not or no longer in flight is never released twice.
    if (inFlight_.erase(packet)) server_.pending_.Finish(packet);
}

void AsyncChannel::OnNotification(std::uint32_t message, std::uintptr_t packet, std::intptr_t lparam) {
    // Notifications for packets this channel did not submit, or has already finished, are dropped.
    if (!inFlight_.count(packet)) return;
    // Runs after the notification has returned and the worker has gone on.
    auto later = [this](auto&& f) {
        QMetaObject::invokeMethod(this, std::forward<decltype(f)>(f), Qt::QueuedConnection);
    };
    switch (message) {
        case WM_NET_STARTED:
            later([this] { emit started(); });
            break;
        case WM_NET_PROGRESS: {
            const int percent = static_cast<int>(lparam);
            // A repeated percentage is not emitted again.
            if (percent == lastPercent_) break;
            lastPercent_ = percent;
            later([this, percent] { emit progress(percent); });
            break;
        }
        case WM_NET_REPLY: {
            const auto* reply = reinterpret_cast<const NetPacket*>(lparam);
            // A reply notification without a reply packet carries nothing to pass on.
            if (!reply) break;
            const std::string_view body =
                reply->data && reply->length > 0
                    ? std::string_view(reply->data, static_cast<std::size_t>(reply->length))
                    : std::string_view();
            const int type = reply->type;
            const char status = static_cast<char>(reply->flag);
            // Whether more parts follow is worked out now, while the reply can still be read.
            const bool last = !protocol::MorePartsFollow(reply->type, reply->flag, body);
            std::string text;
            // A sink takes the body during the notification itself; `replied` then carries an
            // empty text. Without a sink the body is copied for the queued call.
            if (sink_)
                sink_(type, status, body);
            else
                text.assign(body);
            later([this, packet, type, status, text = std::move(text), last] {
                server_.Observe(true);
                // Earlier parts leave the packet in flight so that the later parts pass the check
                // above. Observe and Finish run before the signal, so receivers see the packet
                // already finished.
                if (last) Finish(packet);
                emit replied(type, status, text, last);
            });
            break;
        }
        case WM_NET_MESSAGE: {
            // The message text is copied now; a null pointer gives an empty text.
            std::string text = lparam ? std::string(reinterpret_cast<const char*>(lparam)) : std::string();
            later([this, packet, text = std::move(text)] {
                server_.Observe(true);
                Finish(packet);
                emit serverMessage(text);
            });
            break;
        }
        case WM_NET_FAILED:
            later([this, packet] {
                server_.Observe(false);
                Finish(packet);
                emit failed();
            });
            break;
        default:
            break;
    }
}

}  // namespace app
