#pragma once
// Moves stored orders from 접수 to 배차 to 완료 as time passes, on a thread of its own.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class Dispatcher {
  public:
    // Every `stepSeconds` of the clock an order moves one state on.
    Dispatcher(std::string dbPath, std::int64_t stepSeconds, std::function<std::int64_t()> now);
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    void Start();
    void Stop();

  private:
    void Loop();

    std::string dbPath_;
    std::int64_t stepSeconds_;
    std::function<std::int64_t()> now_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace server
