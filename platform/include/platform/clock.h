#pragma once
// Millisecond tick count behind an interface, so that tests can move time.
#include <cstdint>

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps around like a 32-bit Windows tick count.
    virtual std::uint32_t TickCount() = 0;
};

// The monotonic system clock.
Clock& SystemClock();

// A clock that moves only when told to.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(std::uint32_t start = 1000) : now_(start) {}
    std::uint32_t TickCount() override { return now_; }
    void Advance(std::uint32_t ms) { now_ += ms; }

  private:
    std::uint32_t now_;
};

}  // namespace platform
