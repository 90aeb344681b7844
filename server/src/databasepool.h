#pragma once
// The PostgreSQL connections of one server process, shared by its client connections: each request
// takes one for as long as it runs. The database server then sees a fixed number of connections per
// process however many clients are logged in (each of its connections is a process of its own there).
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "database.h"

namespace server {

class DatabasePool {
  public:
    DatabasePool(std::string target, std::size_t size);

    class Lease {
      public:
        Lease(DatabasePool& pool, std::unique_ptr<Database> db) : pool_(&pool), db_(std::move(db)) {}
        ~Lease();
        Lease(Lease&& other) noexcept = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        Database& operator*() const { return *db_; }

      private:
        DatabasePool* pool_;
        std::unique_ptr<Database> db_;
    };

    // A connection of the pool, waiting while every one is taken. Connecting happens at the first
    // statement, so this never fails.
    Lease Take();

  private:
    void GiveBack(std::unique_ptr<Database> db);

    std::string target_;
    std::size_t size_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Database>> idle_;
    std::size_t made_ = 0;
};

}  // namespace server
