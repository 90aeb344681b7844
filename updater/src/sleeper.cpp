/*
 * One function-local static ThreadSleeper serves as the real Sleeper and blocks the calling thread
 * for the given milliseconds.
 */
#include "sleeper.h"

#include <chrono>
#include <thread>

namespace updater {
namespace {

class ThreadSleeper final : public Sleeper {
  public:
    void Sleep(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

}  // namespace

Sleeper& RealSleeper() {
    static ThreadSleeper sleeper;
    return sleeper;
}

}  // namespace updater
