#include "database.h"

#include <algorithm>
#include <string>
#include <utility>

#include "log.h"

namespace server {
namespace {

// Frees a result however the block that took it is left.
struct Result {
    PGresult* r;
    ~Result() { PQclear(r); }
};

}  // namespace

bool IsPostgresUrl(std::string_view target) {
    return target.starts_with("postgresql://") || target.starts_with("postgres://");
}

std::string DisplayTarget(std::string_view target) {
    if (!IsPostgresUrl(target)) return std::string(target);
    std::string out(target);
    // user:password@ before the host, and a password=... among the settings after the '?'.
    const auto scheme = out.find("://") + 3;
    const auto at = out.find('@', scheme);
    const auto colon = out.find(':', scheme);
    if (at != std::string::npos && colon != std::string::npos && colon < at)
        out = out.substr(0, colon) + ":****" + out.substr(at);
    const auto query = out.find('?');
    for (auto p = out.find("password=", query); query != std::string::npos && p != std::string::npos;
         p = out.find("password=", p + 1)) {
        const auto value = p + 9;
        const auto end = std::min(out.find('&', value), out.size());
        out = out.substr(0, value) + "****" + out.substr(end);
    }
    return out;
}

std::string PostgresParameters(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int next = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'') quoted = !quoted;
        if (quoted || c != '?') {
            out.push_back(c);
            continue;
        }
        out.push_back('$');
        if (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') continue;
        out += std::to_string(++next);
    }
    return out;
}

Database::Database(const std::string& target)
    : engine_(IsPostgresUrl(target) ? Engine::Postgres : Engine::Sqlite), target_(target) {
    // A PostgreSQL connection is made by the first statement: a server that cannot reach its database
    // for a moment still answers each request, with a refusal.
    if (engine_ == Engine::Postgres) return;
    int rc = sqlite3_open_v2(target.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open " + target + ": " + msg);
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
    if (db_) sqlite3_close_v2(db_);
    if (pg_) PQfinish(pg_);
}

void Database::Connect() {
    if (pg_) {
        PQfinish(pg_);
        pg_ = nullptr;
        prepared_.clear();
    }
    // The URL comes first; the settings after it are ours. A dead peer or network is noticed within
    // about half a minute instead of the system's two hours, so that no request waits on it for long.
    const char* keys[] = {"dbname",
                          "client_encoding",
                          "connect_timeout",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "application_name",
                          nullptr};
    const char* values[] = {target_.c_str(), "UTF8", "10", "10", "5", "3", "order-server", nullptr};
    pg_ = PQconnectdbParams(keys, values, 1);
    ++generation_;
    if (PQstatus(pg_) != CONNECTION_OK) {
        std::string msg = pg_ ? PQerrorMessage(pg_) : "out of memory";
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        PQfinish(pg_);
        pg_ = nullptr;
        throw DatabaseError("cannot connect to " + DisplayTarget(target_) + ": " + msg);
    }
}

PGconn* Database::Connected() {
    if (pg_ && PQstatus(pg_) == CONNECTION_OK) return pg_;
    if (pg_) LogLine("database connection lost; connecting again");
    Connect();
    return pg_;
}

const std::string& Database::Prepared(std::string_view sql) {
    PGconn* conn = Connected();
    auto it = prepared_.find(std::string(sql));
    if (it != prepared_.end()) return it->second;
    std::string name = "s" + std::to_string(prepared_.size() + 1);
    Result r{PQprepare(conn, name.c_str(), PostgresParameters(sql).c_str(), 0, nullptr)};
    if (PQresultStatus(r.r) != PGRES_COMMAND_OK)
        throw DatabaseError("prepare: " + ErrorText(r.r) + " in: " + std::string(sql.substr(0, 80)));
    return prepared_.emplace(std::string(sql), std::move(name)).first->second;
}

std::string Database::ErrorText(const PGresult* result) const {
    std::string msg = result ? PQresultErrorMessage(result) : "";
    if (msg.empty() && pg_) msg = PQerrorMessage(pg_);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    if (pg_ && PQstatus(pg_) != CONNECTION_OK) msg += " (database connection lost)";
    return msg;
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
    if (engine_ == Engine::Postgres) {
        PGconn* conn = Connected();
        Result r{PQexec(conn, text.c_str())};
        const auto status = PQresultStatus(r.r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw DatabaseError(ErrorText(r.r) + " in: " + text.substr(0, 80));
        return;
    }
    char* err = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DatabaseError(msg + " in: " + text.substr(0, 80));
    }
}

void Database::Step(std::string_view sql) {
    if (engine_ == Engine::Postgres) {
        Exec(sql);
        return;
    }
    sqlite3_stmt* stmt = TakeStatement(sql);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::string msg = sqlite3_errmsg(db_);
        GiveBack(sql, stmt);
        throw DatabaseError(msg + " in: " + std::string(sql.substr(0, 80)));
    }
    GiveBack(sql, stmt);
}

bool Database::InTransaction() const {
    if (engine_ == Engine::Postgres) {
        if (!pg_) return false;
        const auto status = PQtransactionStatus(pg_);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }
    return !sqlite3_get_autocommit(db_);
}

void Database::Rollback() noexcept {
    if (engine_ == Engine::Postgres) {
        if (pg_ && PQstatus(pg_) == CONNECTION_OK) PQclear(PQexec(pg_, "ROLLBACK"));
        return;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// PostgreSQL has no version number of a database's own: ours lives in a table of one row, whose
// absence means a database that holds none of our tables.
int Database::UserVersion() {
    if (engine_ == Engine::Postgres) {
        PGconn* conn = Connected();
        Result exists{PQexec(conn, "SELECT to_regclass('order_server_schema') IS NOT NULL")};
        if (PQresultStatus(exists.r) != PGRES_TUPLES_OK) Fail("schema version");
        if (std::string_view(PQgetvalue(exists.r, 0, 0)) != "t") return 0;
        Result version{PQexec(conn, "SELECT max(version) FROM order_server_schema")};
        if (PQresultStatus(version.r) != PGRES_TUPLES_OK) Fail("schema version");
        return std::atoi(PQgetvalue(version.r, 0, 0));
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &stmt, nullptr) != SQLITE_OK) Fail("user_version");
    int version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return version;
}

void Database::SetUserVersion(int version) {
    if (engine_ == Engine::Postgres) {
        Exec(
            "CREATE TABLE IF NOT EXISTS order_server_schema (version INTEGER NOT NULL); "
            "DELETE FROM order_server_schema; INSERT INTO order_server_schema VALUES (" +
            std::to_string(version) + ")");
        return;
    }
    Exec("PRAGMA user_version=" + std::to_string(version));
}

void Database::Fail(std::string_view what) const {
    if (engine_ == Engine::Postgres) throw DatabaseError(std::string(what) + ": " + ErrorText(nullptr));
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

}  // namespace server
