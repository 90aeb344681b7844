#include "dispatcher.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "database.h"
#include "log.h"
#include "orderbook.h"

namespace server {

Dispatcher::Dispatcher(std::string dbPath, std::int64_t stepSeconds, std::function<std::int64_t()> now)
    : dbPath_(std::move(dbPath)),
      stepSeconds_(std::max<std::int64_t>(1, stepSeconds)),
      now_(std::move(now)) {}

Dispatcher::~Dispatcher() {
    Stop();
}

void Dispatcher::Start() {
    thread_ = std::thread([this] { Loop(); });
}

void Dispatcher::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Dispatcher::Loop() {
    auto pause = std::chrono::milliseconds(std::min<std::int64_t>(1000, stepSeconds_ * 250));
    std::unique_ptr<Database> db;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        lock.unlock();
        try {
            if (!db) db = std::make_unique<Database>(dbPath_);
            int changed = OrderBook(*db).AdvanceDispatch(now_(), stepSeconds_);
            if (changed > 0) LogLine("dispatch: " + std::to_string(changed) + " orders moved on");
        } catch (const std::exception& e) {
            LogLine(std::string("dispatch failed: ") + e.what());
            db.reset();
        }
        lock.lock();
        wake_.wait_for(lock, pause, [this] { return stop_; });
    }
}

}  // namespace server
