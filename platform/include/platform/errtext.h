#pragma once
// System error codes and their texts.
#include <string>

namespace platform {

inline constexpr int kUnknownErrorCode = -1;
// Codes of ours that have no errno of their own on this platform.
inline constexpr int kTimeoutCode = 10060;
inline constexpr int kHostNotFoundCode = 11001;

// The calling thread's last system error code (errno).
int LastSystemError();

// UTF-8 text for a code: our own Korean text for the common network and resource errors (and for
// kTimeoutCode and kHostNotFoundCode); the C-locale strerror text for the rest; and
// "알 수 없는 오류입니다." when the platform has no text for the code.
std::string SystemText(int code);

}  // namespace platform
