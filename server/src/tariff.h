#pragma once
// Our distance tariff: a base fee per vehicle kind plus a price per road kilometre, the road distance
// taken as the straight distance times a detour factor, rounded up to 500 won.
#include <array>
#include <string_view>

namespace server {

inline constexpr std::size_t kVehicleKinds = 6;  // 오토바이, 다마스, 라보, 화물, 지하철, 배달

double StraightDistanceKm(double lon1, double lat1, double lon2, double lat2);
std::array<int, kVehicleKinds> FeesForDistance(double km);
// The fee of the vehicle type code ("18801" to "18806"); unknown codes are charged as a motorcycle.
int FeeForVehicle(std::string_view vehicleCode, double km);

}  // namespace server
