/*
 * Builds name-and-address labels from three sources: a place-search row, a client of the book and
 * the session's base place. It also formats them as single CP949 lines for the tooltips, the lines
 * under the edits and the confirmation.
 */
#include "order/placelabel.h"

#include "core/sessionfields.h"
#include "order/poisearch.h"
#include "platform/cp949.h"

namespace order {
namespace {

std::string Joined(std::initializer_list<const std::string*> parts) {
    std::string out;
    for (const std::string* part : parts) {
        // Empty parts are skipped, so no double or trailing spaces appear. For example, {"서울", "",
        // "논현동"} gives "서울 논현동", and all-empty parts give "".
        if (part->empty()) continue;
        if (!out.empty()) out += ' ';
        out += *part;
    }
    return out;
}

}  // namespace

PlaceLabel PlaceLabelOfPoi(const PoiRecord& poi) {
    const auto& f = poi.fields;
    return {f[poi_field::kDisplayName],
            Joined({&f[poi_field::kProvince], &f[poi_field::kDistrict], &f[poi_field::kTown]})};
}

PlaceLabel PlaceLabelOfClient(const clients::ClientEntry& client) {
    using namespace clients::client_field;
    const std::string* last = &client[kDetail];
    // The 표시동 is appended only when there is no 상세지명 and it differs from the 동, so the address
    // never ends in the same 동 twice.
    if (last->empty() && client[kDisplayName] != client[kTown]) last = &client[kDisplayName];
    return {Joined({&client[kCompany], &client[kName]}),
            Joined({&client[kProvince], &client[kDistrict], &client[kTown], last})};
}

PlaceLabel PlaceLabelOfBase(const SessionRecord& session) {
    // When session field 15 is empty there is no base label at all, whatever fields 21 and 22
    // hold.
    if (core::SessionField(session, 15).empty()) return {};
    return {std::string(core::SessionField(session, 21)), std::string(core::SessionField(session, 22))};
}

std::string PlaceLabelText(const PlaceLabel& label) {
    // With one part missing, the concatenation is just the other part; with both missing it is "".
    if (label.name.empty() || label.address.empty()) return label.name + label.address;
    return label.name + " (" + label.address + ")";
}

std::string PlaceConfirmationLines(const PlaceLabel& origin, const PlaceLabel& destination) {
    std::string lines;
    // Each line ends in "\r" alone, matching the other confirmation lines it joins.
    if (!origin.empty()) lines += platform::Cp949("   출발장소 : ") + PlaceLabelText(origin) + "\r";
    if (!destination.empty()) lines += platform::Cp949("   도착장소 : ") + PlaceLabelText(destination) + "\r";
    return lines;
}

}  // namespace order
