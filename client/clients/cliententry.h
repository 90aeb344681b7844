#pragma once
// One client of the client book; also the place record of the order form (origin and destination)
// and the account tab's base place. Texts are CP949, in the order the server sends them.
#include <array>
#include <cstdint>
#include <string>

namespace clients {

namespace client_field {
inline constexpr std::size_t kCompany = 0;       // 회사명
inline constexpr std::size_t kName = 1;          // 거래처명
inline constexpr std::size_t kDepartment = 2;    // 부서
inline constexpr std::size_t kPhone1 = 3;        // 전화1
inline constexpr std::size_t kPhone2 = 4;        // 전화2
inline constexpr std::size_t kExtension = 5;     // 내선
inline constexpr std::size_t kPlaceCode = 6;     // MMS CODE
inline constexpr std::size_t kProvince = 7;      // 도/시
inline constexpr std::size_t kDistrict = 8;      // 시/구/군
inline constexpr std::size_t kTown = 9;          // 동/읍/면
inline constexpr std::size_t kDisplayName = 10;  // 표시동
inline constexpr std::size_t kDetail = 11;       // 상세지명
inline constexpr std::size_t kLongitude = 12;    // 경도
inline constexpr std::size_t kLatitude = 13;     // 위도
inline constexpr std::size_t kMemo = 14;         // 메모
inline constexpr std::size_t kCount = 15;
}  // namespace client_field

struct ClientEntry {
    std::int32_t position = -1;  // -1: not set, nothing chosen
    std::array<std::string, client_field::kCount> texts;

    bool IsSet() const { return position >= 0; }
    const std::string& operator[](std::size_t field) const { return texts[field]; }
    std::string& operator[](std::size_t field) { return texts[field]; }
};

}  // namespace clients
