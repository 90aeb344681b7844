#pragma once
// A database of a test's own on either engine: a new SQLite file in a folder, or a new database in the
// test run's PostgreSQL cluster, dropped again at the end. The cluster's URL comes from ZELVORIN_PG_URL
// or from the "url" file that scripts/pg-cluster writes into the folder ZELVORIN_PG_STATE names (CTest
// starts that cluster for the tests that need it).
#include <cstdint>
#include <string>
#include <vector>

class TestDatabase {
  public:
    // `engine` is "sqlite" or "postgresql"; `folder` holds the SQLite file.
    TestDatabase(const std::string& engine, const std::string& folder);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // Empty when no database could be made; `error()` says why.
    const std::string& target() const { return target_; }
    const std::string& error() const { return error_; }
    bool postgres() const { return !name_.empty(); }

    // The first column of every row of a query, as texts (no parameters; for checks from outside the
    // server). Empty with `error()` set when the query failed.
    std::vector<std::string> Column(const std::string& sql);
    // The one number a query returns; -1 when it failed.
    std::int64_t Number(const std::string& sql);
    // Ends every other connection to a PostgreSQL database (a server's, as if the network went).
    bool DropConnections();

  private:
    std::string target_;
    std::string name_;   // of the PostgreSQL database
    std::string admin_;  // URL of the cluster's own database
    std::string error_;
};
