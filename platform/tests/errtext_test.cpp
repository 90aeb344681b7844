/*
 * Tests that SystemText maps error codes to fixed messages, that LastSystemError reads errno, and
 * that ManualClock moves only through Advance while SystemClock never goes back.
 */
#include "platform/errtext.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <utility>

#include "platform/clock.h"

TEST(ErrText, CommonNetworkErrorsSpeakKoreanAndTheRareRestKeepTheSystemText) {
    // ETIMEDOUT and kTimeoutCode expect the same text, EROFS expects the system's own text, and an
    // unknown code and 0 share one fallback.
    const std::pair<int, const char*> cases[] = {
        {ECONNREFUSED, "서버가 연결을 거부했습니다."},
        {EHOSTUNREACH, "서버 컴퓨터에 연결할 수 없습니다."},
        {ENETUNREACH, "네트워크에 연결할 수 없습니다."},
        {ETIMEDOUT, "연결 시간이 초과되었습니다."},
        {platform::kTimeoutCode, "연결 시간이 초과되었습니다."},
        {ECONNRESET, "서버가 연결을 끊었습니다."},
        {platform::kHostNotFoundCode, "서버 이름을 찾을 수 없습니다."},
        {EMFILE, "열린 파일이 너무 많습니다."},
        {EROFS, "Read-only file system"},
        {99999, "알 수 없는 오류입니다."},
        {0, "알 수 없는 오류입니다."},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(platform::SystemText(code), text) << code;
    // errno is set just before the call so nothing in between can overwrite it.
    errno = EPIPE;
    EXPECT_EQ(platform::LastSystemError(), EPIPE);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    platform::ManualClock clock(5);
    EXPECT_EQ(clock.TickCount(), 5u);
    clock.Advance(600000);
    EXPECT_EQ(clock.TickCount(), 600005u);
    // The two readings come from separate SystemClock objects, so the test expects them to share
    // one source that does not run backwards.
    std::uint32_t a = platform::SystemClock().TickCount();
    EXPECT_GE(platform::SystemClock().TickCount(), a);
}
