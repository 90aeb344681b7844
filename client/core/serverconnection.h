#pragma once
// The one connection to the order server: the library's handle, the request packets handed to its
// worker and the notification targets of the screens. The main window owns it and closes it once;
// screens reach it only through Services.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/messageboxes.h"
#include "core/nettargets.h"
#include "core/pendingrequests.h"
#include "core/services.h"
#include "zelvorin_net.h"

namespace core {

class ServerConnection final : public Services {
  public:
    // Creates the library's handle; Started() tells whether that worked.
    explicit ServerConnection(MessageBoxes& boxes);
    ~ServerConnection() override;
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    bool Started() const { return handle_ != nullptr; }

    // Connects and logs in, filling the session; waits as Call does. False with LastError() set.
    bool Connect(LoginInfo& login, SessionRecord& session);
    // The library's text of the last failure, CP949.
    std::string LastError() const;

    ServiceReply Call(std::string_view method, std::uint16_t packetCode, std::string_view request,
                      FailureReport report = FailureReport::ErrorWithRequest,
                      BoxIcon icon = BoxIcon::Error) override;
    ServiceReply CallBriefly(std::uint16_t packetCode, std::string_view request, int timeoutMs) override;
    std::unique_ptr<AsyncChannel> OpenChannel() override;
    void RunInBackground(BackgroundRun run, QObject* context) override;

    // Releases every worker waiting in a notification, ends the connection, frees the handle, then the
    // targets and the pending packets. Later calls fail as transport failures. Safe to call again.
    void Close();

    // Whether the server can be reached: a request that went through says yes, a transport failure no,
    // and ProbeLink() notices a connection the server has closed while it sat idle. The library
    // reconnects at the next request by itself.
    enum class Link { Unknown, Up, Down };
    Link link() const { return link_; }
    void SetLinkObserver(std::function<void(Link)> observer) { linkObserver_ = std::move(observer); }
    void Observe(bool reached);
    // Asks the library, without any traffic, whether the server has closed the connection.
    void ProbeLink();

    // Ends the exchange under way by closing the socket (the worker's reception fails and it notifies so);
    // the next request logs in again with the stored login data first. For a reply that would not end.
    void CutStream();

    std::size_t PendingCount() const { return pending_.size(); }
    std::size_t WaitingNotifications() const { return targets_.WaitingCalls(); }

  private:
    friend class AsyncChannel;
    // After CutStream: the login again, before the next request goes out.
    void LogInAgainIfCut();

    MessageBoxes& boxes_;
    NetHandle handle_ = nullptr;
    PendingRequests pending_;
    NetTargets targets_;
    Link link_ = Link::Unknown;
    bool cut_ = false;
    std::function<void(Link)> linkObserver_;
    // The thread of the last RunInBackground; joined before the next one and before the handle goes.
    std::thread background_;
};

}  // namespace core
