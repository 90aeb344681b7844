/*
 * Funnels the SQLite writes of one process to one database so that concurrent writes share a
 * transaction. For gives each file path, or each in-memory connection, one GroupCommit that is
 * created on first use and kept for the life of the process. Run puts the caller's job in the
 * queue. The caller who finds no leader takes the whole queue, runs Lead with the mutex released,
 * marks the batch done and wakes the waiters. Each other caller waits until its own job is done,
 * and may lead a later batch.
 */
#include "groupcommit.h"

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "transaction.h"

namespace server {

void CommitWrite(Database& db, const std::function<void(Database&)>& write) {
    // On PostgreSQL a write of one statement commits by itself, in one round trip; a write of several
    // opens its own Transaction.
    if (db.engine() == Engine::Postgres) {
        write(db);
        return;
    }
    GroupCommit::For(db).Run(db, write);
}

GroupCommit& GroupCommit::For(Database& db) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<GroupCommit>> shared;
    const char* file = sqlite3_db_filename(db.handle(), "main");
    const std::string path = file ? file : "";
    const std::string key =
        !path.empty() ? path : "memory:" + std::to_string(reinterpret_cast<std::uintptr_t>(&db));
    std::lock_guard lock(mutex);
    auto& slot = shared[key];
    if (!slot) slot = std::make_unique<GroupCommit>(path);
    return *slot;
}

GroupCommit::GroupCommit(std::string path) : path_(std::move(path)) {}

void GroupCommit::Run(Database& db, const std::function<void(Database&)>& write) {
    // The job lives in this stack frame: the leader touches it only until it sets done, and this
    // call does not return before then.
    Job job{&write, nullptr, false};
    std::unique_lock lock(mutex_);
    queue_.push_back(&job);
    while (!job.done) {
        if (leading_) {
            // A waiter whose job arrived after the running batch was taken loops here, and may
            // then lead the next batch itself.
            finished_.wait(lock);
            continue;
        }
        leading_ = true;
        std::deque<Job*> batch;
        // Takes every queued job, including this caller's own. Jobs queued during the commit wait
        // for the next batch.
        batch.swap(queue_);
        lock.unlock();
        Lead(db, batch);
        lock.lock();
        for (Job* j : batch) j->done = true;
        ++commits_;
        writes_ += batch.size();
        leading_ = false;
        finished_.notify_all();
    }
    if (job.error) std::rethrow_exception(job.error);
}

void GroupCommit::Lead(Database& own, std::deque<Job*>& batch) {
    try {
        if (!path_.empty()) {
            // A file removed and made again under the same name is another database.
            struct stat now {};
            // If stat fails, or the device or inode differs from the one recorded, the writer
            // connection is reopened.
            bool same = ::stat(path_.c_str(), &now) == 0 && now.st_dev == writerFile_.st_dev &&
                        now.st_ino == writerFile_.st_ino;
            if (!writer_ || !same) {
                writer_.reset();
                writer_ = std::make_unique<Database>(path_);
                if (::stat(path_.c_str(), &writerFile_) != 0) writerFile_ = {};
            }
        }
        Database& db = writer_ ? *writer_ : own;
        // Other writers of the process (account updates, dispatch) wait their turn as with any transaction.
        auto writers = LockWriters();
        // IMMEDIATE takes the write lock at the start, so the batch does not fail partway when it
        // upgrades from read to write.
        db.Step("BEGIN IMMEDIATE");
        try {
            for (Job* j : batch) {
                db.Step("SAVEPOINT one_write");
                try {
                    (*j->write)(db);
                    db.Step("RELEASE one_write");
                } catch (...) {
                    j->error = std::current_exception();
                    // Goes through sqlite3_exec with its result ignored, so a failing rollback
                    // cannot replace the write's own exception.
                    sqlite3_exec(db.handle(), "ROLLBACK TO one_write; RELEASE one_write", nullptr, nullptr,
                                 nullptr);
                }
            }
            db.Step("COMMIT");
        } catch (...) {
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        // Nothing of this batch reached the disk: every write of it failed.
        for (Job* j : batch)
            if (!j->error) j->error = std::current_exception();
    }
}

std::size_t GroupCommit::commits() const {
    std::lock_guard lock(mutex_);
    return commits_;
}

std::size_t GroupCommit::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace server
