#pragma once
// Orders arriving together from several connections share one transaction, and so one wait for the
// disk: the first writer to find no commit under way leads, takes every write queued by then, runs each
// in a savepoint of its own on the group's writing connection, commits once, and wakes the others. Every
// caller returns only after the commit that holds its write is durable; a write that throws is undone alone
// and its caller gets the exception.
#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "database.h"

namespace server {

// Runs the write and returns once its commit is durable. On SQLite it joins the group commit of its
// file; PostgreSQL groups concurrent commits into one flush of its log by itself (commit_delay), across
// every process of the database, so there the write commits on the caller's connection.
void CommitWrite(Database& db, const std::function<void(Database&)>& write);

class GroupCommit {
  public:
    // The one of this process for the database the connection has open: its writers meet here. (A
    // database in memory is a connection's own and shares with nobody.)
    static GroupCommit& For(Database& db);

    // `path` names the database file the writes go to: they run on a connection of the group's own,
    // whose page cache stays valid from one commit to the next (a connection's cache is emptied
    // whenever another connection has written). Empty for a database in memory: the writes run on
    // the caller's connection.
    explicit GroupCommit(std::string path = {});

    void Run(Database& db, const std::function<void(Database&)>& write);

    // Transactions that held more than one write, and the writes they held, for the benchmarks.
    std::size_t commits() const;
    std::size_t writes() const;

  private:
    struct Job {
        const std::function<void(Database&)>* write;
        std::exception_ptr error;
        bool done = false;
    };
    void Lead(Database& db, std::deque<Job*>& batch);

    std::string path_;
    std::unique_ptr<Database> writer_;  // used only by the leader
    struct stat writerFile_ {};
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::deque<Job*> queue_;
    bool leading_ = false;
    std::size_t commits_ = 0;
    std::size_t writes_ = 0;
};

}  // namespace server
