#pragma once
// One SQLite connection. Failures throw DatabaseError: the request that met it is refused, the
// connection thread and the store stay usable.
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

class DatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Database {
  public:
    // Opens (creating when missing) the file in WAL mode with a busy time-out.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }
    // Prepared statements are kept for the next use of the same text: preparing one costs more than a
    // whole indexed lookup. A statement taken is the caller's until it is given back.
    sqlite3_stmt* TakeStatement(std::string_view sql);
    void GiveBack(std::string_view sql, sqlite3_stmt* stmt);
    void Exec(std::string_view sql);
    // Runs one statement without parameters through the kept statements (transaction control, which
    // every order meets several times).
    void Step(std::string_view sql);
    int UserVersion();
    void SetUserVersion(int version);
    [[noreturn]] void Fail(std::string_view what) const;

  private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace server
