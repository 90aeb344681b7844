#pragma once
// What a screen may ask of the server connection: a synchronous request and a channel for
// asynchronous ones. The connection itself (handle, pending packets, notification targets) stays with
// the main window, which frees it once.
#include <cstdint>
#include <memory>
#include <string_view>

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
};

}  // namespace app
