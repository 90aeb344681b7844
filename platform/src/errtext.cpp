#include "platform/errtext.h"

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstring>

namespace platform {

int LastSystemError() {
    return errno;
}

namespace {

// The codes a user meets when the server cannot be reached, in our own words; the rare rest keep the
// system's text.
struct KnownText {
    int code;
    const char* text;
};
constexpr KnownText kKnownTexts[] = {
    {kTimeoutCode, "연결 시간이 초과되었습니다."},
    {ETIMEDOUT, "연결 시간이 초과되었습니다."},
    {kHostNotFoundCode, "서버 이름을 찾을 수 없습니다."},
    {ECONNREFUSED, "서버가 연결을 거부했습니다."},
    {EHOSTUNREACH, "서버 컴퓨터에 연결할 수 없습니다."},
    {EHOSTDOWN, "서버 컴퓨터에 연결할 수 없습니다."},
    {ENETUNREACH, "네트워크에 연결할 수 없습니다."},
    {ENETDOWN, "네트워크가 작동하지 않습니다."},
    {ECONNRESET, "서버가 연결을 끊었습니다."},
    {ECONNABORTED, "연결이 중단되었습니다."},
    {EPIPE, "연결이 끊어졌습니다."},
    {ENOTCONN, "연결되어 있지 않습니다."},
    {EADDRNOTAVAIL, "요청한 주소를 사용할 수 없습니다."},
    {EMFILE, "열린 파일이 너무 많습니다."},
    {ENFILE, "열린 파일이 너무 많습니다."},
    {ENOMEM, "메모리가 부족합니다."},
    {EINVAL, "잘못된 값입니다."},
};

}  // namespace

std::string SystemText(int code) {
    for (const auto& known : kKnownTexts)
        if (known.code == code) return known.text;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const char* text = (code > 0 && cLocale) ? strerror_l(code, cLocale) : nullptr;
    // glibc answers codes it does not know with "Unknown error N".
    if (!text || !*text || std::strncmp(text, "Unknown error", 13) == 0) return "알 수 없는 오류입니다.";
    return text;
}

}  // namespace platform
