#pragma once
// One SQLite connection. Failures throw DatabaseError: the request that met it is refused, the
// connection thread and the store stay usable.
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <string_view>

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
    void Exec(std::string_view sql);
    int UserVersion();
    void SetUserVersion(int version);
    [[noreturn]] void Fail(std::string_view what) const;

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace server
