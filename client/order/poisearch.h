#pragma once
// The place-name search without a window: its list, request and what each caller takes from a pick.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/cliententry.h"
#include "lists/reportlist.h"

namespace order {

// Seen by stored files: the Control.ini section existing users' files hold, kept as it always was.
inline constexpr const char* kPoiSection = "CPopupPOI";
// Seen by the user: the name a failure box shows ("Error: <name> <request>"), kept as it always was.
inline constexpr const char* kPoiMethod = "CPopupPOI::GetPOIListByPlace";
inline constexpr std::size_t kPoiFields = 10;
// Fewer bytes than this (two Korean characters) are not searched.
inline constexpr std::size_t kMinSearchBytes = 4;

namespace poi_field {
inline constexpr std::size_t kId = 0;
inline constexpr std::size_t kType = 1;
inline constexpr std::size_t kPlaceCode = 2;
inline constexpr std::size_t kProvince = 3;
inline constexpr std::size_t kDistrict = 4;
inline constexpr std::size_t kTown = 5;
inline constexpr std::size_t kDisplayName = 6;
inline constexpr std::size_t kPhone = 7;
inline constexpr std::size_t kLongitude = 8;  // the column captioned "경도"
inline constexpr std::size_t kLatitude = 9;   // the column captioned "위도"
}  // namespace poi_field

struct PoiRecord {
    std::int32_t state = -1;                     // 0 once chosen
    std::array<std::string, kPoiFields> fields;  // CP949, as received
};

// The order form and the account tab put the "위도" column into 경도 and the "경도" column into 위도;
// the client entry dialog takes them as captioned. Both as the server is used to receiving them.
enum class PoiCaller { OrderOrAccount, ClientEntryDialog };

const lists::ListTraits& PoiTraits();
std::string PoiRequest(std::string_view cp949Text);
bool LongEnoughToSearch(std::string_view cp949Text);
PoiRecord PoiOfShownRow(const lists::ReportList& list, std::size_t shownRow);

// Takes 전화, MMS CODE, the four areas and the coordinates of a chosen place into the entry.
void TakePoi(clients::ClientEntry& entry, const PoiRecord& poi, PoiCaller caller);

}  // namespace order
