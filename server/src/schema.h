#pragma once
#include <cstdint>

#include "database.h"

namespace server {

inline constexpr int kSchemaVersion = 2;

// Brings a database file to the current schema. A new file gets the tables and the demo data
// (orders dated relative to `now`, in seconds since the epoch); a file of an older schema is migrated
// with its data. A file of a newer schema is refused.
void PrepareDatabase(Database& db, std::int64_t now);

}  // namespace server
