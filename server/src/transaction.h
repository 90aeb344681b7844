#pragma once
#include <mutex>

#include "database.h"

namespace server {

// BEGIN (IMMEDIATE on SQLite) ... COMMIT; rolls back when left without Commit(). On SQLite writers of
// this process queue on a mutex instead of SQLite's sleeping busy handler, which would stall concurrent
// order commits for milliseconds at a time; PostgreSQL locks the rows a writer changes by itself. Inside
// an open transaction it does nothing, so store operations compose.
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

// One read transaction around several lookups: they see one moment of the store, and the connection's
// page cache, which SQLite empties whenever another connection has written since this one last read, is
// filled once for all of them instead of once for each. Inside an open transaction it does nothing. It
// must end before the connection writes.
class ReadTransaction {
  public:
    explicit ReadTransaction(Database& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    void End();

  private:
    Database& db_;
    bool open_ = false;
};

}  // namespace server
