#pragma once
#include <mutex>

#include "database.h"

namespace server {

// BEGIN IMMEDIATE ... COMMIT; rolls back when left without Commit(). Writers of this process queue on
// a mutex instead of SQLite's sleeping busy handler, which would stall concurrent order commits for
// milliseconds at a time. Inside an open transaction it does nothing, so store operations compose.
// Holds off the other writers of this process (a group commit takes this around its own transaction).
std::unique_lock<std::mutex> LockWriters();

class Transaction {
  public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

  private:
    Database& db_;
    std::unique_lock<std::mutex> lock_;
    bool open_ = false;
};

}  // namespace server
