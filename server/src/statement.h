#pragma once
// A prepared statement with positional binding (1-based) and column access (0-based).
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

    // True while a row is ready; false when done.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    void Reset();

    std::string Text(int column) const;
    std::string_view TextView(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;

  private:
    Database& db_;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
    int next_ = 0;
};

}  // namespace server
