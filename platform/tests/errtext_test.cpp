#include "platform/errtext.h"

#include <gtest/gtest.h>
#include <cerrno>

#include "platform/clock.h"

TEST(ErrText, SystemTexts) {
    EXPECT_EQ(platform::SystemText(ECONNREFUSED), "Connection refused");
    EXPECT_EQ(platform::SystemText(99999), "알 수 없는 오류입니다.");
    EXPECT_EQ(platform::SystemText(0), "알 수 없는 오류입니다.");
    EXPECT_EQ(platform::SystemText(platform::kTimeoutCode), "연결 시간이 초과되었습니다.");
    errno = EPIPE;
    EXPECT_EQ(platform::LastSystemError(), EPIPE);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    platform::ManualClock clock(5);
    EXPECT_EQ(clock.TickCount(), 5u);
    clock.Advance(600000);
    EXPECT_EQ(clock.TickCount(), 600005u);
    std::uint32_t a = platform::SystemClock().TickCount();
    EXPECT_GE(platform::SystemClock().TickCount(), a);
}
