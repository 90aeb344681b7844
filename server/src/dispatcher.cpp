/*
 * Runs a background thread that, while this process holds the dispatch lead, moves stored orders
 * on by one state per step of the injected clock. Loop opens its own Database connection on first
 * need. It asks for the lead again whenever that connection's generation changes. On any exception
 * it drops both the connection and the lead, so the next pass reconnects and competes again. Stop
 * sets stop_ under the mutex and notifies, which ends the timed wait early; the destructor calls
 * Stop.
 */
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
    // Polls four times per step, capped at one second: a step of 2 s waits 500 ms, and a step of
    // 60 s would give 15000 ms but waits 1000 ms.
    auto pause = std::chrono::milliseconds(std::min<std::int64_t>(1000, stepSeconds_ * 250));
    std::unique_ptr<Database> db;
    // Whether this process leads, and the connection that holds the lead (see
    // OrderBook::TakeDispatchLead) by its generation: a connection made again has lost what the old one held.
    bool leading = false;
    std::uint64_t leadConnection = 0;
    bool toldWaiting = false;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        lock.unlock();
        try {
            if (!db) db = std::make_unique<Database>(dbPath_);
            OrderBook book(*db);
            // A replaced connection has lost the lead the old one held, so the lead is taken again
            // even while `leading` is still true.
            if (!leading || leadConnection != db->generation()) {
                leading = book.TakeDispatchLead();
                leadConnection = db->generation();
                if (leading) {
                    toldWaiting = false;
                    LogLine("dispatch: this process moves the orders on");
                } else if (!toldWaiting) {
                    // The waiting message is logged once per stretch of waiting; taking the lead
                    // resets the flag, so losing it later logs again.
                    toldWaiting = true;
                    LogLine("dispatch: another process moves the orders on; this one waits to take over");
                }
            }
            if (leading && leadConnection == db->generation()) {
                int changed = book.AdvanceDispatch(now_(), stepSeconds_);
                if (changed > 0) LogLine("dispatch: " + std::to_string(changed) + " orders moved on");
            }
        } catch (const std::exception& e) {
            LogLine(std::string("dispatch failed: ") + e.what());
            // The next pass opens a fresh connection, and the cleared `leading` forces
            // TakeDispatchLead to run on it.
            db.reset();
            leading = false;
        }
        lock.lock();
        // The predicate returns at once when Stop has already set stop_, so a notify sent before
        // this wait is not lost.
        wake_.wait_for(lock, pause, [this] { return stop_; });
    }
}

}  // namespace server
