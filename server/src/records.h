#pragma once
// Plain records the store hands out. Texts are UTF-8.
#include <array>
#include <cstdint>
#include <string>

#include "protocol/login.h"

namespace server {

inline constexpr std::size_t kSessionFields = protocol::kSessionFieldCount;
// The client keeps each session field in 512 bytes with its terminating NUL: a longer stored value would
// come back cut short at the next login and be sent back cut short with the next account update.
inline constexpr std::size_t kSessionFieldMaxBytes = 511;
using SessionFields = std::array<std::string, kSessionFields>;

struct UserRecord {
    std::int64_t id = 0;
    std::int64_t customerId = 0;
    bool enabled = true;
    // Fields 1 to 28 of the login reply: [0] account key, [1] branch, [2] customer number,
    // [3] login ID, [4] password, ...
    SessionFields session;
};

struct Place {
    std::int64_t poiId = 0;
    std::string type;
    std::string code;                 // the MMS code
    std::string area1, area2, area3;  // 도/시, 시/구/군, 동/읍/면
    std::string display;              // 표시동
    std::string detail;               // 상세지명
    std::string phone;
    double lon = 0;
    double lat = 0;
};

// Order states as they show in the history.
enum class OrderState { Accepted = 0, Dispatched = 1, Completed = 2 };

}  // namespace server
