#pragma once
#include <cstdint>

#include "database.h"

namespace server {

inline constexpr int kSchemaVersion = 1;

// Brings a database file to the current schema. A new file gets the tables and the demo data
// (orders dated relative to `now`, in seconds since the epoch). A file of a newer schema is refused.
void PrepareDatabase(Database& db, std::int64_t now);

}  // namespace server
