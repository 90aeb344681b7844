#pragma once
// The connection object behind a handle: the socket, the stored login used to reconnect, the last error,
// the busy flag that keeps exchanges from overlapping, and the queue of the asynchronous worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io.h"
#include "last_error.h"
#include "platform/clock.h"
#include "settings.h"
#include "zelvorin_net.h"

namespace znet {

inline constexpr std::uint32_t kIdleRenewalMs = 600000;
inline constexpr int kConnectWaitMs = 5000;
inline constexpr int kGreetingWaitMs = 180000;
inline constexpr int kLoginReplyTimeoutMs = 180000;

class CNet {
  public:
    explicit CNet(platform::Clock& clock = platform::SystemClock());
    // Ends the worker and waits for it however long a notification takes; net_Free uses Free instead.
    ~CNet();
    CNet(const CNet&) = delete;
    CNet& operator=(const CNet&) = delete;

    // Stops everything and frees the object. A worker that does not finish within patience (it is stuck
    // in a notification, perhaps one that waits for the very thread calling here) takes the object over
    // and frees it when the notification returns.
    static void Free(std::unique_ptr<CNet> net, std::chrono::milliseconds patience);

    void SetPortOffset(int portOffset) { portOffset_ = portOffset; }
    int PortOffset() const { return portOffset_; }

    bool Connect(const LoginInfo* login, SessionRecord* session, const char* serverOverride);
    void Disconnect();
    bool Request(NetPacket* request, NetPacket* reply);
    // One send and at most timeoutMs (< 0: no limit) for the whole reply; never renews, reconnects or
    // sends again. Refuses at once with 1201 when the connection is not fit to use as it is, and with 54
    // while another exchange runs. A failed exchange takes the connection with it (a late reply must not
    // pass for the next one's); the next ordinary request logs in again.
    bool RequestOnce(NetPacket* request, NetPacket* reply, int timeoutMs);
    bool RequestAsync(NetPacket* request, NetTarget* target);

    int ErrorNo() const { return error_.Code(); }
    std::string ErrorMessage() const { return error_.Message(); }
    // A copy that stays valid until the next call of this function.
    const char* ErrorMessageForCaller();
    bool IsConnected() const { return connected_; }
    // Whether a connection is held whose peer has not ended it. Sends nothing and never waits; while an
    // exchange runs it answers for that exchange without touching the socket. A connection found ended
    // is let go, so that the next request logs in again before it sends.
    bool HoldsLiveConnection();

    // Objects alive in this process, so that tests can see an orphaned object go.
    static int LiveCount();

  private:
    // Tests drive the frame routines over a socket pair through this.
    friend class CNetProbe;

    struct Job {
        NetTarget* target = nullptr;
        NetPacket* request = nullptr;
    };
    class CallGuard;

    bool ConnectNow(const LoginInfo* login, SessionRecord* session, const char* serverOverride);
    bool TcpConnect(const ServerAddress& address);
    bool Handshake(const LoginInfo* login, SessionRecord* session);
    // Closes the socket, logs in again with the stored data; on failure leaves connected set so that the
    // next request retries through its own failing send instead of refusing with 1201.
    bool Reconnect(bool pause);
    void CloseSocket();
    void ShutdownSocket();
    // Whether there is no socket or its peer has ended it; looks without reading or sending anything.
    bool PeerGone();

    // An order is a frame of the order's type: the server reads the type alone, not the flag.
    static bool IsOrder(const NetPacket& request);
    // The order went out but its reply did not come: the order may be stored, so it is not sent again,
    // and the connection that may still bring its reply goes, so that the next request starts afresh.
    void OrderUnconfirmed();

    // sentAny (optional): set when any byte of this frame left, so that the peer may hold it even though
    // the send failed.
    bool SendFrame(const NetPacket& request, bool* sentAny = nullptr);
    bool SendFrameNow(const NetPacket& request, bool* sentAny = nullptr);
    // within: one bound for every wait of this frame together, instead of the reply's time-out for each.
    bool ReceiveFrame(NetPacket& reply, NetTarget* sink, NetPacket* context,
                      const Deadline* within = nullptr);
    IoResult FillInbox(std::size_t need, int timeoutMs, const Deadline* within);
    // The socket goes; the handle stays "connected" so that the next request logs in again before it sends.
    void DropConnection();

    bool TryAcquireBusy();
    void ReleaseBusy();
    void BeginClose();

    static void WorkerMain(CNet* self);
    void Run();
    // The worker loop ended on an exception: busy is given back and every request still waiting for
    // the worker is told that it failed.
    void AbandonQueue();
    void Perform(NetTarget* target, NetPacket* request);
    void Notify(NetTarget* target, std::uint32_t message, const NetPacket* request, std::intptr_t lparam);

    platform::Clock& clock_;
    LastError error_;
    std::string errorForCaller_;
    int portOffset_ = 0;

    // Only the holder of busy touches these (login data and the stored server of reconnects).
    LoginInfo storedLogin_{};
    SessionRecord storedSession_{};
    std::string storedServer_;
    bool hasStoredServer_ = false;

    std::atomic<bool> connected_{false};
    std::atomic<bool> stale_{false};
    std::atomic<bool> closing_{false};
    std::atomic<std::uint32_t> lastActivity_{0};
    std::atomic<int> socket_{-1};
    // Bytes read past the frame being received (a reply header is read together with what follows it,
    // saving a system call per reply); they belong to the socket and go with it.
    std::vector<char> inbox_ = std::vector<char>(16 * 1024);
    std::size_t inboxBegin_ = 0;
    std::size_t inboxEnd_ = 0;
    int receiveTimeoutMs_ = -2;  // what the socket's SO_RCVTIMEO is set to; -2 = not set yet
    std::mutex socketMutex_;
    int wakeFd_ = -1;

    std::mutex mutex_;
    std::condition_variable workChanged_;  // queue filled or busy cleared
    std::condition_variable idle_;         // a caller left or the worker ended
    std::deque<Job> queue_;
    bool busy_ = false;
    bool busyHandedOn_ = false;  // busy kept set for the worker's queued request (see ReleaseBusy)
    Job current_;                // the worker's request while it holds busy
    bool workerBroken_ = false;
    int callers_ = 0;
    bool workerDone_ = false;
    std::unique_ptr<CNet> orphan_;
    std::thread worker_;
};

}  // namespace znet
