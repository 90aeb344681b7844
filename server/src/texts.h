/*
 * Holds the fixed reply texts, one constant for each refusal or error the server reports: login
 * failures, malformed, foreign or too-long requests, server errors, unknown lookups, and one text
 * for each invalid order-form field.
 */
#pragma once
// Texts the server answers with (UTF-8 here, CP949 on the wire).

namespace server::text {

// The end-to-end test compares this text, converted back from CP949, word for word; a change here
// must be made there as well.
inline constexpr const char* kLoginRefused = "아이디 또는 비밀번호가 올바르지 않습니다.";
// Also compared word for word by the end-to-end login test.
inline constexpr const char* kUserDisabled = "사용이 중지된 아이디입니다. 관리자에게 문의하세요.";
inline constexpr const char* kAlreadyLoggedIn = "이미 로그인되어 있습니다.";
inline constexpr const char* kLoginFirst = "로그인 후 이용하세요.";
inline constexpr const char* kMalformed = "요청 형식이 올바르지 않습니다.";
inline constexpr const char* kBadCharacters = "사용할 수 없는 문자가 포함되어 있습니다.";
// The end-to-end test expects exactly this text in the body of an 'X' reply to a request for
// another customer's data.
inline constexpr const char* kForeign = "로그인한 고객의 요청이 아닙니다.";
inline constexpr const char* kTooLong = "입력한 내용이 너무 깁니다.";
inline constexpr const char* kServerError = "서버에서 처리하지 못했습니다. 잠시 후 다시 시도하세요.";
inline constexpr const char* kUnknownTable = "알 수 없는 기초 데이타 요청입니다.";
inline constexpr const char* kSearchEmpty = "검색할 지명을 입력하세요.";
inline constexpr const char* kPlaceUnknown = "출발지 또는 도착지를 찾을 수 없습니다.";
inline constexpr const char* kOriginInvalid = "출발지를 확인하세요.";
inline constexpr const char* kDestinationInvalid = "도착지를 확인하세요.";
inline constexpr const char* kRouteInvalid = "경로구분을 확인하세요.";
inline constexpr const char* kVehicleInvalid = "차량종류를 확인하세요.";
inline constexpr const char* kCargoInvalid = "차종 선택을 확인하세요.";
inline constexpr const char* kGoodsInvalid = "물품종류를 확인하세요.";
inline constexpr const char* kPaymentInvalid = "지불유형을 확인하세요.";
inline constexpr const char* kReservationInvalid = "예약시간을 확인하세요.";
inline constexpr const char* kBankInvalid = "은행을 확인하세요.";
inline constexpr const char* kBasePlaceInvalid = "기준동을 확인하세요.";
inline constexpr const char* kSmsInvalid = "SMS 알림 값은 Y 또는 N 이어야 합니다.";
inline constexpr const char* kDatesInvalid = "조회기간이 올바르지 않습니다.";

}  // namespace server::text
