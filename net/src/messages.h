/*
 * Messages that end in a line break are used as prefixes, followed by the system text of an error
 * or by the invalid-data text. The others make up the whole message.
 */
#pragma once
// The library's error messages (UTF-8 here, stored as CP949).

namespace znet {

inline constexpr const char* kMsgSocketFailed = "소켓 생성에 실패했습니다.\n";
inline constexpr const char* kMsgConnectFailed = "서버 연결에 실패했습니다.\n";
// Reported with NET_ERR_NO_RESPONSE when the greeting is missing or too short.
inline constexpr const char* kMsgNoResponse = "서버에서 응답이 없습니다.";
inline constexpr const char* kMsgBadGreeting = "서버 데이터가 비정상입니다.";
// A CRLF splits its two sentences. It goes out alone with NET_ERR_VERSION when the server's
// version differs.
inline constexpr const char* kMsgVersion =
    "프로그램이 업데이트 되었습니다.\r\n업데이트후 사용하시기 바랍니다.";
inline constexpr const char* kMsgNotConnected = "서버에 연결되어 있지 않습니다.";
inline constexpr const char* kMsgBusy = "데이터 송수신 중입니다.";
inline constexpr const char* kMsgHeaderSendFailed = "데이터 정보 전송에 실패했습니다.\n";
inline constexpr const char* kMsgBodySendFailed = "데이터 전송에 실패했습니다.\n";
inline constexpr const char* kMsgHeaderReceiveFailed = "데이터 정보 수신에 실패했습니다.\n";
inline constexpr const char* kMsgBadHeader = "데이터 정보가 비정상입니다.\n";
inline constexpr const char* kMsgBodyReceiveFailed = "데이터 수신에 실패했습니다.\n";
inline constexpr const char* kMsgOrderUnconfirmed =
    "주문을 보냈으나 서버의 응답을 받지 못했습니다.\n주문이 접수되었는지 접수이력에서 확인해 주십시오.";
inline constexpr const char* kMsgWorkerEnded =
    "요청 처리 작업이 중단되었습니다. 프로그램을 다시 시작해 주십시오.";

}  // namespace znet
