#include "core/serverconnection.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/asyncchannel.h"
#include "core/ownedpacket.h"
#include "core/uiwait.h"
#include "platform/cp949.h"
#include "protocol/services.h"

namespace core {
namespace {

constexpr int kBusyRetryMs = 10;
constexpr int kBusyPatienceMs = 2000;
// How often the UI thread takes the replies of a background run: often enough for a progress bar.
constexpr int kCollectEveryMs = 30;

}  // namespace

QString TransportErrorText(std::string_view method, std::uint16_t packetCode, std::string_view request) {
    const std::string shown = protocol::MaskedRequest(protocol::FrameType(packetCode), request);
    return QString::fromUtf8(kTransportFailureLine) + QLatin1Char('\n') +
           QStringLiteral("Error: %1 %2\n")
               .arg(QString::fromUtf8(method.data(), static_cast<qsizetype>(method.size())),
                    QString::fromStdString(platform::Cp949ToUtf8(shown)));
}

QString RefusalReason(const ServiceReply& reply) {
    if (!reply.delivered || reply.status == 'S' || reply.text.empty()) return {};
    for (char c : reply.text)
        if (static_cast<unsigned char>(c) < 0x20) return {};
    const QString text = QString::fromStdString(platform::Cp949ToUtf8(reply.text));
    return text.contains(QChar(0xFFFD)) ? QString() : text;
}

QString CouldNotFetchText(std::string_view method) {
    return QString::fromUtf8(method.data(), static_cast<qsizetype>(method.size())) +
           QStringLiteral(" : 서버로 부터 데이타를 가지고 오지 못했습니다.\n");
}

ServerConnection::ServerConnection(MessageBoxes& boxes) : boxes_(boxes), handle_(net_Init(0)) {}

ServerConnection::~ServerConnection() {
    Close();
}

void ServerConnection::Close() {
    // A worker blocked in a notification must be released before the connection goes, or net_Free would
    // wait for a UI thread that is waiting for net_Free.
    targets_.ShutdownAll();
    if (handle_) {
        net_Disconnect(handle_);
        // A request on its own thread fails at once once the socket is shut; it must end before the handle.
        if (background_.joinable()) background_.join();
        net_Free(handle_);
        handle_ = nullptr;
    }
    if (background_.joinable()) background_.join();
    targets_.Clear();
    pending_.Clear();
    // Whatever showed the state may go with the window now.
    linkObserver_ = nullptr;
}

bool ServerConnection::Connect(LoginInfo& login, SessionRecord& session) {
    if (!handle_) return false;
    bool connected = false;
    RunWithoutInput([&] { connected = net_Connect(handle_, &login, &session, nullptr) != 0; });
    if (connected) Observe(true);
    return connected;
}

void ServerConnection::Observe(bool reached) {
    const Link now = reached ? Link::Up : Link::Down;
    if (now == link_) return;
    link_ = now;
    if (linkObserver_) linkObserver_(link_);
}

void ServerConnection::CutStream() {
    if (!handle_) return;
    net_Disconnect(handle_);
    cut_ = true;
}

void ServerConnection::LogInAgainIfCut() {
    if (!cut_ || !handle_) return;
    const NetHandle handle = handle_;
    bool connected = false;
    RunWithoutInput([&] {
        // The worker lets go of the cut exchange in a moment; until then the login meets its busy flag.
        for (int waited = 0;; waited += kBusyRetryMs) {
            connected = net_Connect(handle, nullptr, nullptr, nullptr) != 0;
            if (connected || net_GetErrorNo(handle) != NET_ERR_BUSY || waited >= kBusyPatienceMs) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
        }
    });
    // Without the login the request fails as "not connected", and the next one tries again.
    if (connected) cut_ = false;
}

std::string ServerConnection::LastError() const {
    return handle_ ? std::string(net_GetErrorMsg(handle_)) : std::string();
}

ServiceReply ServerConnection::Call(std::string_view method, std::uint16_t packetCode,
                                    std::string_view request, FailureReport report, BoxIcon icon) {
    ServiceReply result;
    OwnedPacket req = OwnedPacket::Request(packetCode, request);
    OwnedPacket reply = OwnedPacket::Reply();
    // Without a handle (the library failed to start, or the window is closing) there is nothing to call;
    // it is a transport failure.
    LogInAgainIfCut();
    if (handle_) {
        const NetHandle handle = handle_;
        RunWithoutInput([&] {
            // The library's worker may still be finishing an asynchronous request whose last reply the
            // screen has already seen; a short wait for it beats an error box.
            for (int waited = 0;; waited += kBusyRetryMs) {
                result.delivered = net_Request(handle, req.get(), reply.get()) != 0;
                result.errorNo = result.delivered ? 0 : net_GetErrorNo(handle);
                if (result.delivered || result.errorNo != NET_ERR_BUSY || waited >= kBusyPatienceMs) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
            }
        });
    }
    if (handle_) Observe(result.delivered);
    if (!result.delivered) {
        // An order whose reply was lost may have been stored: the caller tells the user what to check, as
        // a plain transport failure would invite a second order.
        if (result.errorNo == NET_ERR_ORDER_UNCONFIRMED) return result;
        if (report == FailureReport::ErrorWithRequest)
            boxes_.Tell(TransportErrorText(method, packetCode, request), icon);
        else if (report == FailureReport::CouldNotFetch)
            boxes_.Tell(CouldNotFetchText(method), icon);
        return result;
    }
    result.status = reply.Status();
    result.text = std::string(reply.Text());
    if (result.status == 'S') result.rows = protocol::ParseRowList(result.text);
    return result;
}

void ServerConnection::RunInBackground(BackgroundRun run, QObject* context) {
    LogInAgainIfCut();
    if (background_.joinable()) background_.join();
    // The replies wait here for the UI thread, which collects them every kCollectEveryMs while the run
    // goes, and at once when it ends. Woken once per reply instead, the UI thread would take the processor
    // from the run's thread between a reply and the next request, and every request would wait for it.
    struct Mailbox {
        std::mutex mutex;
        std::vector<std::pair<std::size_t, ServiceReply>> replies;
        bool finished = false;
        bool delivered = false;
    };
    auto mailbox = std::make_shared<Mailbox>();
    auto* collector = new QTimer(context);
    // Looked at on the UI thread, where the context is deleted: what comes for a context gone is dropped.
    auto deliver = [this, target = QPointer<QObject>(context), collector = QPointer<QTimer>(collector),
                    each = std::move(run.each), finished = std::move(run.finished), mailbox] {
        std::vector<std::pair<std::size_t, ServiceReply>> replies;
        bool last = false;
        {
            std::lock_guard lock(mailbox->mutex);
            if (mailbox->delivered) return;
            replies.swap(mailbox->replies);
            last = mailbox->delivered = mailbox->finished;
        }
        if (last && collector) collector->deleteLater();
        for (auto& [i, result] : replies) {
            if (!target) return;
            if (result.errorNo != NET_ERR_BUSY) Observe(result.delivered);
            // Parsed here rather than on the run's thread, which meanwhile waits for the next reply.
            if (result.Succeeded()) result.rows = protocol::ParseRowList(result.text);
            each(i, result);
        }
        if (last && target && finished) finished();
    };
    QObject::connect(collector, &QTimer::timeout, collector, deliver);
    collector->start(kCollectEveryMs);
    auto hand = [mailbox, deliver](std::optional<std::pair<std::size_t, ServiceReply>> reply) {
        std::lock_guard lock(mailbox->mutex);
        if (reply) {
            mailbox->replies.push_back(std::move(*reply));
            return;
        }
        mailbox->finished = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), deliver, Qt::QueuedConnection);
    };
    const NetHandle handle = handle_;
    background_ = std::thread([handle, packetCode = run.packetCode, requests = std::move(run.requests),
                               before = std::move(run.before), hand] {
        for (std::size_t i = 0; handle && i < requests.size(); ++i) {
            if (before && !before(i)) break;
            ServiceReply result;
            OwnedPacket req = OwnedPacket::Request(packetCode, requests[i]);
            OwnedPacket reply = OwnedPacket::Reply();
            for (int waited = 0;; waited += kBusyRetryMs) {
                result.delivered = net_Request(handle, req.get(), reply.get()) != 0;
                result.errorNo = result.delivered ? 0 : net_GetErrorNo(handle);
                if (result.delivered || result.errorNo != NET_ERR_BUSY || waited >= kBusyPatienceMs) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
            }
            const bool delivered = result.delivered;
            if (delivered) {
                result.status = reply.Status();
                result.text = std::string(reply.Text());
            }
            hand(std::make_pair(i, std::move(result)));
            if (!delivered) break;
        }
        hand(std::nullopt);
    });
}

ServiceReply ServerConnection::CallBriefly(std::uint16_t packetCode, std::string_view request,
                                           int timeoutMs) {
    ServiceReply result;
    if (!handle_) return result;
    OwnedPacket req = OwnedPacket::Request(packetCode, request);
    OwnedPacket reply = OwnedPacket::Reply();
    const NetHandle handle = handle_;
    RunWithoutInput([&] {
        result.delivered = net_RequestOnce(handle, req.get(), reply.get(), timeoutMs) != 0;
        result.errorNo = result.delivered ? 0 : net_GetErrorNo(handle);
    });
    // Busy says nothing about the server; anything else does.
    if (result.errorNo != NET_ERR_BUSY) Observe(result.delivered);
    if (!result.delivered) return result;
    result.status = reply.Status();
    result.text = std::string(reply.Text());
    if (result.status == 'S') result.rows = protocol::ParseRowList(result.text);
    return result;
}

void ServerConnection::ProbeLink() {
    if (handle_ && link_ == Link::Up && !net_IsConnected(handle_)) Observe(false);
}

std::unique_ptr<AsyncChannel> ServerConnection::OpenChannel() {
    return std::unique_ptr<AsyncChannel>(new AsyncChannel(*this));
}

}  // namespace core
