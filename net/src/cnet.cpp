#include "cnet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "io.h"
#include "messages.h"
#include "platform/cp949.h"
#include "protocol/services.h"

namespace znet {
namespace {

std::atomic<int> g_liveCount{0};

bool ValidPacket(const NetPacket* p) {
    return p && p->length >= 0 && (p->length == 0 || p->data);
}

}  // namespace

// Counts the threads inside a public call, so that closing can wait until none still uses the object.
class CNet::CallGuard {
  public:
    explicit CallGuard(CNet& net) : net_(net) {
        std::lock_guard lock(net_.mutex_);
        ++net_.callers_;
    }
    ~CallGuard() {
        std::lock_guard lock(net_.mutex_);
        if (--net_.callers_ == 0) net_.idle_.notify_all();
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

  private:
    CNet& net_;
};

CNet::CNet(platform::Clock& clock) : clock_(clock) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    try {
        worker_ = std::thread(&CNet::WorkerMain, this);
    } catch (...) {
        ::close(wakeFd_);
        throw;
    }
    ++g_liveCount;
}

CNet::~CNet() {
    if (worker_.joinable()) {
        BeginClose();
        worker_.join();
    }
    CloseSocket();
    ::close(wakeFd_);
    --g_liveCount;
}

int CNet::LiveCount() {
    return g_liveCount;
}

void CNet::BeginClose() {
    closing_ = true;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
    ShutdownSocket();
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        queue_.push_back(Job{});
    }
    workChanged_.notify_all();
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return callers_ == 0; });
}

void CNet::Free(std::unique_ptr<CNet> net, std::chrono::milliseconds patience) {
    if (!net) return;
    CNet* self = net.get();
    self->BeginClose();
    std::unique_lock lock(self->mutex_);
    if (self->idle_.wait_for(lock, patience, [self] { return self->workerDone_; })) {
        lock.unlock();
        self->worker_.join();
        return;
    }
    // Decided under the lock the worker takes on its way out, so exactly one side frees the object.
    self->worker_.detach();
    self->orphan_ = std::move(net);
}

const char* CNet::ErrorMessageForCaller() {
    errorForCaller_ = error_.Message();
    return errorForCaller_.c_str();
}

bool CNet::TryAcquireBusy() {
    std::lock_guard lock(mutex_);
    if (busy_) return false;
    busy_ = true;
    return true;
}

void CNet::ReleaseBusy() {
    bool queued;
    {
        std::lock_guard lock(mutex_);
        queued = !queue_.empty();
        // A queued request goes next: busy passes straight on to the worker, so that a caller's next
        // request, arriving before the worker wakes, is refused with 54 instead of overtaking it again
        // and again.
        if (queued && queue_.front().request)
            busyHandedOn_ = true;
        else
            busy_ = false;
    }
    // Waking an idle worker after every request would cost a thread switch per round trip.
    if (queued) workChanged_.notify_all();
}

void CNet::CloseSocket() {
    std::lock_guard lock(socketMutex_);
    int fd = socket_.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

void CNet::ShutdownSocket() {
    std::lock_guard lock(socketMutex_);
    int fd = socket_;
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

bool CNet::PeerGone() {
    // Under the socket's lock the descriptor cannot be closed and reused while it is looked at.
    std::lock_guard lock(socketMutex_);
    const int fd = socket_;
    if (fd < 0) return true;
    char byte;
    const ssize_t r = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r > 0) return false;
    if (r == 0) return true;
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

bool CNet::IsOrder(const NetPacket& request) {
    return request.type == protocol::frametype::kOrder;
}

void CNet::DropConnection() {
    CloseSocket();
    stale_ = true;
}

void CNet::OrderUnconfirmed() {
    error_.Set(NET_ERR_ORDER_UNCONFIRMED, platform::Cp949(kMsgOrderUnconfirmed));
    DropConnection();
}

bool CNet::HoldsLiveConnection() {
    CallGuard guard(*this);
    // Held for the look, so that no exchange takes the socket meanwhile; nothing here waits.
    std::lock_guard lock(mutex_);
    if (busy_) return connected_;
    if (!connected_ || closing_) return false;
    if (!PeerGone()) return true;
    DropConnection();
    return false;
}

bool CNet::Connect(const LoginInfo* login, SessionRecord* session, const char* serverOverride) {
    CallGuard guard(*this);
    if (connected_) return true;
    // The login data and the socket belong to whoever holds busy; a worker exchange still running after
    // a disconnect must not see them change under it.
    if (!TryAcquireBusy()) {
        error_.Set(NET_ERR_BUSY, platform::Cp949(kMsgBusy));
        return false;
    }
    bool ok = ConnectNow(login, session, serverOverride);
    ReleaseBusy();
    return ok;
}

bool CNet::ConnectNow(const LoginInfo* login, SessionRecord* session, const char* serverOverride) {
    if (closing_) {
        error_.Set(NET_ERR_NOT_CONNECTED, platform::Cp949(kMsgNotConnected));
        return false;
    }
    std::string server = serverOverride ? serverOverride : "";
    CloseSocket();
    if (!TcpConnect(
            ResolveServerAddress(kSettingsFile, portOffset_, serverOverride ? server.c_str() : nullptr)))
        return false;
    stale_ = false;
    if (!Handshake(login, session)) {
        CloseSocket();
        return false;
    }
    // Automatic reconnects go back to the server of the login, not to whatever the file says now.
    storedServer_ = server;
    hasStoredServer_ = serverOverride != nullptr;
    return true;
}

bool CNet::TcpConnect(const ServerAddress& address) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    if (address.port < 1 || address.port > 65535 ||
        ::inet_pton(AF_INET, address.ip.c_str(), &sa.sin_addr) != 1) {
        error_.SetSystem(EINVAL, kMsgConnectFailed);
        return false;
    }
    sa.sin_port = htons(static_cast<std::uint16_t>(address.port));

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        error_.SetSystem(errno, kMsgSocketFailed);
        return false;
    }
    auto fail = [&](int code) {
        ::close(fd);
        error_.SetSystem(code ? code : NET_ERR_TIMEOUT, kMsgConnectFailed);
        return false;
    };
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail(errno);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) return fail(errno);
        switch (WaitFor(fd, POLLOUT, kConnectWaitMs, wakeFd_)) {
            case WaitResult::Ready:
                break;
            case WaitResult::TimedOut:
                return fail(0);
            case WaitResult::Failed:
            case WaitResult::Woken:
                return fail(errno);
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return fail(errno);
        if (err != 0) return fail(err);
    }
    if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(errno);
    {
        std::lock_guard lock(socketMutex_);
        socket_ = fd;
    }
    inboxBegin_ = inboxEnd_ = 0;
    receiveTimeoutMs_ = -2;
    if (closing_) ShutdownSocket();
    return true;
}

bool CNet::Reconnect(bool pause) {
    CloseSocket();
    connected_ = false;
    if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (closing_) return false;
    std::string server = storedServer_;
    if (ConnectNow(nullptr, nullptr, hasStoredServer_ ? server.c_str() : nullptr)) return true;
    connected_ = true;
    return false;
}

void CNet::Disconnect() {
    CallGuard guard(*this);
    connected_ = false;
    std::lock_guard lock(mutex_);
    // A running exchange still owns the descriptor: wake it, and let it close what it holds.
    if (busy_)
        ShutdownSocket();
    else
        CloseSocket();
}

bool CNet::Request(NetPacket* request, NetPacket* reply) {
    CallGuard guard(*this);
    if (!ValidPacket(request)) {
        error_.SetSystem(EINVAL, kMsgHeaderSendFailed);
        return false;
    }
    if (!connected_) {
        error_.Set(NET_ERR_NOT_CONNECTED, platform::Cp949(kMsgNotConnected));
        return false;
    }
    if (!TryAcquireBusy()) {
        error_.Set(NET_ERR_BUSY, platform::Cp949(kMsgBusy));
        return false;
    }
    bool ok = false;
    for (int attempt = 1;; ++attempt) {
        bool sentAny = false;
        if (SendFrame(*request, &sentAny) &&
            (request->flag == 0 || reply == nullptr || ReceiveFrame(*reply, nullptr, nullptr))) {
            ok = true;
            break;
        }
        if (sentAny && IsOrder(*request)) {
            OrderUnconfirmed();
            break;
        }
        if (!Reconnect(true) || attempt >= 2) break;
    }
    ReleaseBusy();
    return ok;
}

bool CNet::RequestOnce(NetPacket* request, NetPacket* reply, int timeoutMs) {
    CallGuard guard(*this);
    const Deadline deadline = Deadline::After(timeoutMs);
    if (!ValidPacket(request)) {
        error_.SetSystem(EINVAL, kMsgHeaderSendFailed);
        return false;
    }
    if (!connected_ || closing_) {
        error_.Set(NET_ERR_NOT_CONNECTED, platform::Cp949(kMsgNotConnected));
        return false;
    }
    if (!TryAcquireBusy()) {
        error_.Set(NET_ERR_BUSY, platform::Cp949(kMsgBusy));
        return false;
    }
    // What an ordinary request would renew first (an idle or spoilt connection, one the server ended)
    // cannot be used without a login, which does not fit the bound.
    const bool idle = clock_.TickCount() - lastActivity_.load() >= kIdleRenewalMs;
    const bool gone = !idle && !stale_ && PeerGone();
    if (gone) DropConnection();
    if (idle || stale_ || gone) {
        error_.Set(NET_ERR_NOT_CONNECTED, platform::Cp949(kMsgNotConnected));
        ReleaseBusy();
        return false;
    }
    bool sentAny = false;
    bool ok = SendFrameNow(*request, &sentAny) &&
              (request->flag == 0 || reply == nullptr || ReceiveFrame(*reply, nullptr, nullptr, &deadline));
    if (!ok) {
        if (sentAny && IsOrder(*request))
            OrderUnconfirmed();
        else
            DropConnection();
    }
    ReleaseBusy();
    return ok;
}

bool CNet::RequestAsync(NetPacket* request, NetTarget* target) {
    CallGuard guard(*this);
    if (!ValidPacket(request)) {
        error_.SetSystem(EINVAL, kMsgHeaderSendFailed);
        return false;
    }
    if (!connected_ || closing_) {
        error_.Set(NET_ERR_NOT_CONNECTED, platform::Cp949(kMsgNotConnected));
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Nobody would ever take it: refuse now rather than leave the caller waiting.
        if (workerBroken_) {
            error_.Set(NET_ERR_WORKER_ENDED, platform::Cp949(kMsgWorkerEnded));
            return false;
        }
        queue_.push_back(Job{target, request});
    }
    workChanged_.notify_all();
    return true;
}

}  // namespace znet
