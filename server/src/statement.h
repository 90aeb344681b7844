#pragma once
// A prepared statement with positional binding (1-based) and column access (0-based), on either engine.
// The text uses SQLite's "?" and "?N" parameters. On PostgreSQL a statement's rows arrive whole when it
// first steps, unless it is streamed.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"

namespace server {

class Statement {
  public:
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    Statement& Bind(int index, double value);
    // NULL when there is no value.
    Statement& Bind(int index, std::optional<std::int64_t> value);
    // Binds the parameter after the last one bound with Next (the first after Reset or construction).
    template <typename T>
    Statement& Next(const T& value) {
        return Bind(++next_, value);
    }

    // PostgreSQL: the rows come in batches through a cursor, so that a long history is never held whole.
    // Until the last row is read (or the statement reset) the connection runs no other streamed one.
    Statement& Streamed() {
        streamed_ = true;
        return *this;
    }

    // True while a row is ready; false when done.
    bool Step();
    // Runs a statement to its end; returns the rows it changed.
    std::int64_t Run();
    void Reset();

    std::string Text(int column) const;
    std::string_view TextView(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;

  private:
    void PgStart();
    void PgFetch();
    void PgFinish();
    void PgAbandon() noexcept;
    void PgParameter(int index, std::optional<std::string> value);

    Database& db_;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
    int next_ = 0;
    // PostgreSQL: the parameters as texts (none for NULL), the result that holds the row at hand, whether
    // (streamed) rows are still coming and whether the statement opened the transaction its cursor needs.
    std::vector<std::optional<std::string>> params_;
    bool streamed_ = false;
    PGresult* result_ = nullptr;
    int row_ = -1;
    bool started_ = false;
    bool running_ = false;
    bool ownTransaction_ = false;
    std::int64_t changes_ = 0;
};

}  // namespace server
