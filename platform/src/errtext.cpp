#include "platform/errtext.h"

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstring>

namespace platform {

int LastSystemError() {
    return errno;
}

std::string SystemText(int code) {
    if (code == kTimeoutCode) return "연결 시간이 초과되었습니다.";
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const char* text = (code > 0 && cLocale) ? strerror_l(code, cLocale) : nullptr;
    // glibc answers codes it does not know with "Unknown error N".
    if (!text || !*text || std::strncmp(text, "Unknown error", 13) == 0) return "알 수 없는 오류입니다.";
    return text;
}

}  // namespace platform
