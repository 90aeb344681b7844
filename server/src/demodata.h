#pragma once
// The demo world: code tables, two customers and their users, places around Seoul, a client book,
// riders, about two months of past orders before `now` (some of them reserved) and two reservations
// still to come. Generated from a fixed seed, so every new database holds the same data (shifted to its
// creation date).
#include <cstdint>

#include "database.h"

namespace server {

struct DemoLogin {
    const char* branch;
    const char* loginId;
    const char* password;
};

inline constexpr DemoLogin kDemoLogin{"1000", "demo", "demo1234"};
inline constexpr DemoLogin kDemoSecondLogin{"1000", "demo2", "demo1234"};
inline constexpr DemoLogin kDemoDisabledLogin{"1000", "stopped", "demo1234"};
inline constexpr DemoLogin kOtherCustomerLogin{"2000", "other", "other1234"};

void SeedDemoData(Database& db, std::int64_t now);

}  // namespace server
