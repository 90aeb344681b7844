#pragma once
// What a screen may ask of the server connection: a synchronous request and a channel for
// asynchronous ones. The connection itself (handle, pending packets, notification targets) stays with
// the main window, which frees it once.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/messageboxes.h"
#include "app/servicereply.h"

namespace app {

class AsyncChannel;

class Services {
  public:
    virtual ~Services() = default;

    // Sends the request and waits for its reply. The window keeps painting but takes no input meanwhile.
    // method is the class-qualified name shown in failure messages ("CTab1Order::OnBnClickedButtonOrder").
    virtual ServiceReply Call(std::string_view method, std::uint16_t packetCode, std::string_view request,
                              FailureReport report = FailureReport::ErrorWithRequest,
                              BoxIcon icon = BoxIcon::Error) = 0;

    // Sends the request once and waits at most timeoutMs for the whole reply: no reconnect, no resend,
    // no box. For a question that must not keep the user waiting whatever the server does.
    virtual ServiceReply CallBriefly(std::uint16_t packetCode, std::string_view request, int timeoutMs) = 0;

    // A channel whose requests run on the library's worker and report back on the UI thread.
    virtual std::unique_ptr<AsyncChannel> OpenChannel() = 0;

    // Sends the requests one after another as Call does, on a thread of its own, and hands each reply to
    // `each` (with the request's index) on the UI thread, unless `context` is gone by then; a transport
    // failure ends the run, and no box is shown. The window keeps taking input meanwhile (a cancel button
    // works), and unlike a channel an order's reply is read as one frame, as Call reads it, and no request
    // waits for the UI thread. One run at a time.
    virtual void CallInBackground(std::uint16_t packetCode, std::vector<std::string> requests,
                                  QObject* context,
                                  std::function<void(std::size_t, const ServiceReply&)> each) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
            ServiceReply reply = Call({}, packetCode, requests[i], FailureReport::Silent, BoxIcon::None);
            const bool delivered = reply.delivered;
            QTimer::singleShot(0, context, [i, reply = std::move(reply), each] { each(i, reply); });
            if (!delivered) break;
        }
    }
};

}  // namespace app
