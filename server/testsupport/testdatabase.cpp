/*
 * Gives each test a database of the chosen engine. For SQLite that is a file path in the given
 * folder; for PostgreSQL it is a freshly created database named from the process id and a counter
 * kept per process. The cluster's URL comes from an environment variable or from a url file in a
 * state folder. A failure is recorded in error_ and leaves the target empty. Column and Number run
 * single queries on a connection opened and closed for each call, and the destructor drops the
 * created database.
 */
#include "testdatabase.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace {

std::string ClusterUrl(std::string& error) {
    // A URL set in the environment takes precedence over the state folder.
    if (const char* url = std::getenv("ZELVORIN_PG_URL"); url && *url) return url;
    const char* state = std::getenv("ZELVORIN_PG_STATE");
    if (!state || !*state) {
        error =
            "no PostgreSQL for the tests: run them through ctest, whose pg-cluster fixture starts one, "
            "or set ZELVORIN_PG_URL";
        return {};
    }
    std::ifstream in(std::string(state) + "/url");
    std::string url;
    // A url file that is missing or empty yields an empty string together with a message, and the
    // caller checks for the empty string.
    if (!std::getline(in, url) || url.empty())
        error = std::string("no PostgreSQL for the tests: ") + state +
                "/url is missing (did scripts/pg-cluster start fail?)";
    return url;
}

// Runs one statement; the rows' first column, or an error.
bool Query(const std::string& url, const std::string& sql, std::vector<std::string>* rows,
           std::string& error) {
    // A new connection for each statement; PQfinish runs on both paths, also when the connection
    // failed.
    PGconn* conn = PQconnectdb(url.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(conn, sql.c_str());
        const auto status = PQresultStatus(r);
        ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
        if (ok && rows)
            for (int i = 0; i < PQntuples(r); ++i) rows->push_back(PQgetvalue(r, i, 0));
        if (!ok) error = PQresultErrorMessage(r);
        PQclear(r);
    } else {
        error = PQerrorMessage(conn);
    }
    PQfinish(conn);
    return ok;
}

}  // namespace

TestDatabase::TestDatabase(const std::string& engine, const std::string& folder) {
    if (engine != "postgresql") {
        target_ = folder + "/orders.db";
        return;
    }
    admin_ = ClusterUrl(error_);
    if (admin_.empty()) return;
    static std::atomic<int> counter{0};
    // The process id and the counter keep names apart, both across parallel test processes and
    // across fixtures within one process.
    std::string name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    if (!Query(admin_, "CREATE DATABASE " + name, nullptr, error_)) return;
    name_ = name;
    // The cluster's URL names its own database last: ours takes its place.
    target_ = admin_.substr(0, admin_.rfind('/') + 1) + name_;
}

TestDatabase::~TestDatabase() {
    std::string ignored;
    // WITH (FORCE) drops the database even while connections to it remain open.
    if (!name_.empty()) Query(admin_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", nullptr, ignored);
}

std::vector<std::string> TestDatabase::Column(const std::string& sql) {
    std::vector<std::string> rows;
    if (postgres()) {
        if (!Query(target_, sql, &rows, error_)) rows.clear();
        return rows;
    }
    sqlite3* db = nullptr;
    // The database is opened read-only with a 10 s busy timeout, so a query waits for a writer's
    // lock instead of failing at once.
    if (sqlite3_open_v2(target_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(st, 0);
                // A NULL value becomes an empty string.
                rows.push_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            if (rc != SQLITE_DONE) {
                error_ = sqlite3_errmsg(db);
                rows.clear();
            }
        } else {
            error_ = sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
    } else {
        error_ = "cannot open " + target_;
    }
    sqlite3_close(db);
    return rows;
}

std::int64_t TestDatabase::Number(const std::string& sql) {
    auto rows = Column(sql);
    // Exactly one row is needed: no rows, several rows, or a failed query whose rows were cleared
    // all give -1.
    return rows.size() == 1 ? std::strtoll(rows[0].c_str(), nullptr, 10) : -1;
}

bool TestDatabase::DropConnections() {
    // Always false on SQLite. On PostgreSQL it ends every other session on this database.
    return postgres() && Query(target_,
                               "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                               "current_database() AND pid <> pg_backend_pid()",
                               nullptr, error_);
}
