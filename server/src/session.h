#pragma once
#include <cstdint>

#include "records.h"

namespace server {

// The logged-in user of one connection.
struct Session {
    std::int64_t userId = 0;
    std::int64_t customerId = 0;
    SessionFields fields;  // UTF-8; [0] account key, [1] branch, [2] customer number, [3] login ID

    const std::string& accountKey() const { return fields[0]; }
    const std::string& branch() const { return fields[1]; }
    const std::string& customerNo() const { return fields[2]; }
    const std::string& loginId() const { return fields[3]; }
};

}  // namespace server
