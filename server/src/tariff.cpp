/*
 * Prices a trip for six vehicle kinds. StraightDistanceKm gives the great-circle distance between
 * two longitude/latitude points, and FeesForDistance turns a distance into one fee per kind.
 * FeeForVehicle picks one of those fees by vehicle code.
 */
#include "tariff.h"

#include <cmath>

namespace server {
namespace {

struct Rate {
    int base;
    int perKm;
};
// Entries are in the order of the vehicle codes 18801 to 18806, because FeeForVehicle indexes this
// table by the code's last digit minus one.
constexpr std::array<Rate, kVehicleKinds> kRates{{
    {8000, 700},    // 오토바이
    {15000, 1000},  // 다마스
    {18000, 1100},  // 라보
    {30000, 1500},  // 화물
    {9000, 300},    // 지하철
    {5000, 500},    // 배달
}};
constexpr double kDetour = 1.3;

}  // namespace

double StraightDistanceKm(double lon1, double lat1, double lon2, double lat2) {
    constexpr double kEarthKm = 6371.0;
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    double dLat = (lat2 - lat1) * kRad;
    double dLon = (lon2 - lon1) * kRad;
    double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push a slightly above 1, which would make asin return NaN; fmin keeps it in
    // range.
    return 2 * kEarthKm * std::asin(std::sqrt(std::fmin(1.0, a)));
}

std::array<int, kVehicleKinds> FeesForDistance(double km) {
    std::array<int, kVehicleKinds> fees{};
    // A negative distance counts as zero. For example, 10 km becomes 13 road km, so the first kind
    // costs 8000 + 700 * 13 = 17100, which the ceiling below rounds up to 17500.
    double road = std::fmax(0.0, km) * kDetour;
    for (std::size_t i = 0; i < kVehicleKinds; ++i) {
        double raw = kRates[i].base + kRates[i].perKm * road;
        fees[i] = static_cast<int>(std::ceil(raw / 500.0) * 500.0);
    }
    return fees;
}

int FeeForVehicle(std::string_view vehicleCode, double km) {
    std::size_t kind = 0;
    // Any code that is not exactly "1880" followed by a digit from 1 to 6 keeps kind 0, the first
    // rate.
    if (vehicleCode.size() == 5 && vehicleCode.substr(0, 4) == "1880" && vehicleCode[4] >= '1' &&
        vehicleCode[4] <= '6')
        kind = static_cast<std::size_t>(vehicleCode[4] - '1');
    return FeesForDistance(km)[kind];
}

}  // namespace server
