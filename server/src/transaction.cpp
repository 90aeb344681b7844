#include "transaction.h"

namespace server {
namespace {

std::mutex& WriterMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

std::unique_lock<std::mutex> LockWriters() {
    return std::unique_lock(WriterMutex());
}

Transaction::Transaction(Database& db) : db_(db) {
    if (db_.InTransaction()) return;
    // PostgreSQL lets writers of many processes run at once and holds each row a writer changes on its
    // own; a lock of this process would only hold its writers off each other.
    if (db_.engine() == Engine::Postgres) {
        db_.Step("BEGIN");
    } else {
        lock_ = LockWriters();
        db_.Step("BEGIN IMMEDIATE");
    }
    open_ = true;
}

Transaction::~Transaction() {
    if (open_) db_.Rollback();
}

void Transaction::Commit() {
    if (!open_) return;
    db_.Step("COMMIT");
    open_ = false;
}

ReadTransaction::ReadTransaction(Database& db) : db_(db) {
    // PostgreSQL keeps no page cache of a connection to fill, and each lookup is one indexed read of
    // tables orders never change: two more round trips would buy nothing there.
    if (db_.engine() == Engine::Postgres || db_.InTransaction()) return;
    db_.Step("BEGIN");
    open_ = true;
}

ReadTransaction::~ReadTransaction() {
    if (open_) db_.Rollback();
}

void ReadTransaction::End() {
    if (!open_) return;
    open_ = false;
    db_.Step("COMMIT");
}

}  // namespace server
