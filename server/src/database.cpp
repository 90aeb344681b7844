#include "database.h"

#include <string>
#include <utility>

namespace server {

Database::Database(const std::string& path) {
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 10000);
    Exec("PRAGMA journal_mode=WAL");
    // An order is acknowledged only after its commit reached the disk.
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA foreign_keys=ON");
    // Up to 64 MiB of pages kept by each connection (SQLite keeps 2 MiB unless told): a history that is
    // asked for again (the live view repeats its search every 30 seconds) is read from memory instead
    // of through the system, page by page.
    Exec("PRAGMA cache_size=-65536");
}

Database::~Database() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
}

sqlite3_stmt* Database::TakeStatement(std::string_view sql) {
    auto it = statements_.find(std::string(sql));
    if (it != statements_.end() && it->second) return std::exchange(it->second, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        Fail("prepare");
    return stmt;
}

void Database::GiveBack(std::string_view sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    sqlite3_stmt*& slot = statements_[std::string(sql)];
    // The same text in use twice at once: the second one goes.
    if (slot)
        sqlite3_finalize(stmt);
    else
        slot = stmt;
}

void Database::Exec(std::string_view sql) {
    std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DatabaseError(msg + " in: " + text.substr(0, 80));
    }
}

void Database::Step(std::string_view sql) {
    sqlite3_stmt* stmt = TakeStatement(sql);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::string msg = sqlite3_errmsg(db_);
        GiveBack(sql, stmt);
        throw DatabaseError(msg + " in: " + std::string(sql.substr(0, 80)));
    }
    GiveBack(sql, stmt);
}

int Database::UserVersion() {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &stmt, nullptr) != SQLITE_OK) Fail("user_version");
    int version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return version;
}

void Database::SetUserVersion(int version) {
    Exec("PRAGMA user_version=" + std::to_string(version));
}

void Database::Fail(std::string_view what) const {
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

}  // namespace server
