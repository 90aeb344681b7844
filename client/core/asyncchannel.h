#pragma once
// Asynchronous requests of one screen. The library's worker notifies while it waits for the UI thread;
// the channel copies what it needs and lets the worker go on at once, and its signals are emitted only
// after the notification has returned, so that a slot may start the next request (a request made
// inside a notification would meet the worker's busy flag). The channel owns each request packet in the
// connection's pending map until the request's last notification.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace core {

class NetTargetAdapter;
class ServerConnection;

class AsyncChannel final : public QObject {
    Q_OBJECT
  public:
    ~AsyncChannel() override;

    // Queues the request for the worker. False when the library refused it (not connected, or its
    // worker has ended): nothing is kept then and the library's text is in LastError().
    bool Submit(std::uint16_t packetCode, std::string_view request);
    std::string LastError() const;
    // Gives up the requests under way: the connection's exchange is cut (ServerConnection::CutStream) and
    // nothing more is signalled for them. For a reply that would never end.
    void Abandon();
    // Requests of this channel still waiting for their last notification.
    std::size_t InFlight() const { return inFlight_.size(); }

    // Called with each reply's text while the worker waits, valid only during the call: a screen that
    // keeps large replies takes what it needs straight from the packet, and `replied` then comes with
    // an empty text.
    using ReplySink = std::function<void(int type, char status, std::string_view text)>;
    void SetReplySink(ReplySink sink) { sink_ = std::move(sink); }

  signals:
    void started();
    // Emitted only when the percentage changed since the last one of this channel.
    void progress(int percent);
    // One reply frame (text in CP949); last is set when no further part follows for the request.
    void replied(int type, char status, const std::string& text, bool last);
    void serverMessage(const std::string& text);
    void failed();

  private:
    friend class ServerConnection;
    explicit AsyncChannel(ServerConnection& server);
    void OnNotification(std::uint32_t message, std::uintptr_t packet, std::intptr_t lparam);
    void Finish(std::uintptr_t packet);

    ServerConnection& server_;
    std::shared_ptr<NetTargetAdapter> adapter_;
    std::set<std::uintptr_t> inFlight_;
    std::set<std::uintptr_t> abandoned_;
    int lastPercent_ = -1;
    ReplySink sink_;
};

}  // namespace core
