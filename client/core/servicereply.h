#pragma once
// The outcome of one synchronous service request, and how a transport failure is told to the user.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/rowlist.h"

namespace core {

// How a transport failure is reported to the user (the library's own text is shown only at login).
enum class FailureReport {
    ErrorWithRequest,  // kTransportFailureLine, then "Error: <method> <request text>"
    CouldNotFetch,     // "<method> : 서버로 부터 데이타를 가지고 오지 못했습니다."
    Silent,
};

struct ServiceReply {
    bool delivered = false;  // false: the exchange failed and the failure has been reported
    int errorNo = 0;         // the library's error number when the exchange failed
    char status = 0;         // reply status letter; 'S' = success
    std::string text;        // the reply body as received, CP949
    protocol::RowList rows;  // parsed only for an 'S' reply

    bool Succeeded() const { return delivered && status == 'S'; }
};

// The first line of a transport-failure box, for the clerk; the "Error:" line after it is for whoever
// looks into the failure.
inline constexpr const char* kTransportFailureLine =
    "서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.";

// kTransportFailureLine, then "Error: <method> <request text>" with the request's password fields masked.
QString TransportErrorText(std::string_view method, std::uint16_t packetCode, std::string_view request);

// The server's reason for a refusal when it is worth showing (a CP949 text without control bytes that
// converts cleanly); empty otherwise.
QString RefusalReason(const ServiceReply& reply);
QString CouldNotFetchText(std::string_view method);

}  // namespace core
