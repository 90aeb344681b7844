#pragma once
// Local calendar time behind an interface, so that tests can name the day the log is written on.
namespace updater {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual LocalTime Now() = 0;
};

WallClock& SystemWallClock();

class FixedWallClock final : public WallClock {
  public:
    explicit FixedWallClock(LocalTime t) : t_(t) {}
    LocalTime Now() override { return t_; }
    void Set(LocalTime t) { t_ = t; }

  private:
    LocalTime t_;
};

}  // namespace updater
