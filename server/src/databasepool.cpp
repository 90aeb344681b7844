/*
 * Hands out connections to one target, at most size_ of them (at least 1). Take reuses an idle
 * connection, makes a new one while fewer exist, or else waits. A Lease's destructor returns its
 * connection and wakes one waiter.
 */
#include "databasepool.h"

#include <algorithm>
#include <utility>

namespace server {

DatabasePool::DatabasePool(std::string target, std::size_t size)
    : target_(std::move(target)), size_(std::max<std::size_t>(1, size)) {}

DatabasePool::Lease::~Lease() {
    // A moved-from Lease holds nothing, so it returns nothing.
    if (db_) pool_->GiveBack(std::move(db_));
}

DatabasePool::Lease DatabasePool::Take() {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [this] { return !idle_.empty() || made_ < size_; });
    if (!idle_.empty()) {
        auto db = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(db));
    }
    ++made_;
    // made_ already counts this connection, so building it outside the lock lets no other Take
    // exceed size_.
    lock.unlock();
    return Lease(*this, std::make_unique<Database>(target_));
}

void DatabasePool::GiveBack(std::unique_ptr<Database> db) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(db));
    }
    returned_.notify_one();
}

}  // namespace server
