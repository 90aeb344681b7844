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
    if (!sqlite3_get_autocommit(db_.handle())) return;
    lock_ = LockWriters();
    db_.Step("BEGIN IMMEDIATE");
    open_ = true;
}

Transaction::~Transaction() {
    if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    if (!open_) return;
    db_.Step("COMMIT");
    open_ = false;
}

ReadTransaction::ReadTransaction(Database& db) : db_(db) {
    if (!sqlite3_get_autocommit(db_.handle())) return;
    db_.Step("BEGIN");
    open_ = true;
}

ReadTransaction::~ReadTransaction() {
    if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void ReadTransaction::End() {
    if (!open_) return;
    open_ = false;
    db_.Step("COMMIT");
}

}  // namespace server
