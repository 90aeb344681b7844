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

#include "core/messageboxes.h"
#include "core/servicereply.h"

namespace core {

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

    // Requests sent one after another as Call sends them, on a thread of the connection: the window keeps
    // taking input meanwhile, no request waits for the UI thread, and unlike a channel an order's reply is
    // read as one frame, as Call reads it. No box is shown.
    struct BackgroundRun {
        std::uint16_t packetCode = 0;
        std::vector<std::string> requests;
        // On the run's thread before request i goes out; false ends the run there (a cancel between two
        // requests). Must not touch widgets.
        std::function<bool(std::size_t)> before;
        // On the UI thread: the reply to request i. A transport failure ends the run after it.
        std::function<void(std::size_t, const ServiceReply&)> each;
        // On the UI thread, once, after the last reply handed over.
        std::function<void()> finished;
    };
    // Starts the run; `each` and `finished` are dropped when `context` is gone by then. One run at a time.
    virtual void RunInBackground(BackgroundRun run, QObject* context) {
        for (std::size_t i = 0; i < run.requests.size(); ++i) {
            if (run.before && !run.before(i)) break;
            ServiceReply reply =
                Call({}, run.packetCode, run.requests[i], FailureReport::Silent, BoxIcon::None);
            const bool delivered = reply.delivered;
            QTimer::singleShot(0, context,
                               [i, reply = std::move(reply), each = run.each] { each(i, reply); });
            if (!delivered) break;
        }
        if (run.finished) QTimer::singleShot(0, context, run.finished);
    }
};

}  // namespace core
