#pragma once
// The one way screens talk to the server synchronously: packets in, status and rows out.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/messageboxes.h"
#include "protocol/rowlist.h"
#include "zelvorin_net.h"

namespace app {

// How a transport failure is reported to the user (the library's own text is shown only at login).
enum class FailureReport {
    ErrorWithRequest,  // "Error: <method> <request text>"
    CouldNotFetch,     // "<method> : 서버로 부터 데이타를 가지고 오지 못했습니다."
    Silent,
};

struct ServiceReply {
    bool delivered = false;  // false: the exchange failed and the failure has been reported
    char status = 0;         // reply status letter; 'S' = success
    std::string text;        // the reply body as received, CP949
    protocol::RowList rows;  // parsed only for an 'S' reply

    bool Succeeded() const { return delivered && status == 'S'; }
};

class ServiceCaller {
  public:
    ServiceCaller(NetHandle handle, MessageBoxes& boxes) : handle_(handle), boxes_(boxes) {}

    // method is the class-qualified name shown in failure messages ("CTab1Order::OnBnClickedButtonOrder").
    ServiceReply Call(std::string_view method, std::uint16_t packetCode, std::string_view request,
                      FailureReport report = FailureReport::ErrorWithRequest, BoxIcon icon = BoxIcon::Error);

    NetHandle handle() const { return handle_; }
    // The main window calls this with null when it frees the connection; later calls then fail as
    // transport failures instead of touching a freed handle.
    void SetHandle(NetHandle handle) { handle_ = handle; }
    MessageBoxes& boxes() const { return boxes_; }

  private:
    NetHandle handle_;
    MessageBoxes& boxes_;
};

QString TransportErrorText(std::string_view method, std::string_view request);
QString CouldNotFetchText(std::string_view method);

}  // namespace app
