/*
 * Makes one blocking server call and formats the two failure texts it can show. Call builds the
 * request and reply packets and sends them. On a transport failure it shows the chosen text, if
 * any, and returns with `delivered` false. Otherwise it returns the reply's status and text, and
 * parses rows only when the status is 'S'.
 */
#include "app/servicecaller.h"

#include "app/ownedpacket.h"
#include "platform/cp949.h"

namespace app {

// The request is CP949, converted to UTF-8 so the box can show Korean field values. The text ends
// with a newline.
QString TransportErrorText(std::string_view method, std::string_view request) {
    return QStringLiteral("Error: %1 %2\n")
        .arg(QString::fromUtf8(method.data(), static_cast<qsizetype>(method.size())),
             QString::fromStdString(platform::Cp949ToUtf8(request)));
}

QString CouldNotFetchText(std::string_view method) {
    return QString::fromUtf8(method.data(), static_cast<qsizetype>(method.size())) +
           QStringLiteral(" : 서버로 부터 데이타를 가지고 오지 못했습니다.\n");
}

ServiceReply ServiceCaller::Call(std::string_view method, std::uint16_t packetCode, std::string_view request,
                                 FailureReport report, BoxIcon icon) {
    ServiceReply result;
    OwnedPacket req = OwnedPacket::Request(packetCode, request);
    OwnedPacket reply = OwnedPacket::Reply();
    // Without a handle (the library failed to start) there is nothing to call; it is a transport failure.
    result.delivered = handle_ && net_Request(handle_, req.get(), reply.get()) != 0;
    if (!result.delivered) {
        if (report == FailureReport::ErrorWithRequest)
            boxes_.Tell(TransportErrorText(method, request), icon);
        else if (report == FailureReport::CouldNotFetch)
            boxes_.Tell(CouldNotFetchText(method), icon);
        return result;
    }
    result.status = reply.Status();
    result.text = std::string(reply.Text());
    // On any status other than 'S' the rows stay empty, and the caller reads the text.
    if (result.status == 'S') result.rows = protocol::ParseRowList(result.text);
    return result;
}

}  // namespace app
