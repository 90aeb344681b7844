/*
 * Supplies the real local time through one function-local static SystemClockImpl.
 */
#include "wallclock.h"

#include <chrono>
#include <ctime>

namespace updater {
namespace {

class SystemClockImpl final : public WallClock {
  public:
    LocalTime Now() override {
        auto now = std::chrono::system_clock::now();
        // ms % 1000 gives the millisecond field; localtime_r converts the whole seconds in the
        // local zone.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        std::time_t secs = static_cast<std::time_t>(ms / 1000);
        std::tm tm{};
        localtime_r(&secs, &tm);
        // tm counts years from 1900 and months from 0.
        return {tm.tm_year + 1900,          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000)};
    }
};

}  // namespace

WallClock& SystemWallClock() {
    static SystemClockImpl clock;
    return clock;
}

}  // namespace updater
