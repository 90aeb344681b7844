#pragma once
// One connection to the store: a SQLite file, or a PostgreSQL database named by a URL
// (postgresql://user@host:port/dbname). Failures throw DatabaseError: the request that met it is
// refused, the connection thread and the store stay usable. A PostgreSQL connection that was lost is
// made again by the next statement.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

class DatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Engine { Sqlite, Postgres };

// True for a libpq connection URL; anything else names a SQLite file.
bool IsPostgresUrl(std::string_view target);
// The target as a log may show it: a URL without its password.
std::string DisplayTarget(std::string_view target);

class Database {
  public:
    // Opens (creating when missing) a SQLite file in WAL mode with a busy time-out; takes the URL of a
    // PostgreSQL database, to which the first statement connects.
    explicit Database(const std::string& target);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Engine engine() const { return engine_; }
    const std::string& target() const { return target_; }

    // SQLite only: the connection handle.
    sqlite3* handle() const { return db_; }
    // Prepared statements are kept for the next use of the same text: preparing one costs more than a
    // whole indexed lookup. A statement taken is the caller's until it is given back.
    sqlite3_stmt* TakeStatement(std::string_view sql);
    void GiveBack(std::string_view sql, sqlite3_stmt* stmt);

    // PostgreSQL only: the open connection, connecting again when the last one was lost.
    PGconn* Connected();
    // The connection as it is, lost or not (none before the first connect succeeded).
    PGconn* connection() const { return pg_; }
    // The name under which the text (with SQLite's "?" and "?N" parameters) is prepared on the
    // current connection; prepared on first use.
    const std::string& Prepared(std::string_view sql);
    // Counts the connections made so far: what a session holds (an advisory lock) went with an older one.
    std::uint64_t generation() const { return generation_; }
    // After a failed statement: the message, noting a connection that went with it.
    std::string ErrorText(const PGresult* result) const;

    void Exec(std::string_view sql);
    // Runs one statement without parameters (transaction control, which every order meets several times).
    void Step(std::string_view sql);
    bool InTransaction() const;
    // Ends an open transaction without its changes; never throws.
    void Rollback() noexcept;
    int UserVersion();
    void SetUserVersion(int version);
    [[noreturn]] void Fail(std::string_view what) const;

  private:
    void Connect();

    Engine engine_;
    std::string target_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    PGconn* pg_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;
    std::uint64_t generation_ = 0;
};

// SQLite's "?" (numbered in order) and "?N" parameters as PostgreSQL's "$N"; quoted texts stay as they are.
std::string PostgresParameters(std::string_view sql);

}  // namespace server
