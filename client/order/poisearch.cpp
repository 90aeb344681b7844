/*
 * Defines the place-search list's ten columns and their sorting, builds the search request, and
 * copies a chosen row first into a PoiRecord and then into a client entry. No window is involved.
 */
#include "order/poisearch.h"

#include "protocol/fields.h"

namespace order {

const lists::ListTraits& PoiTraits() {
    // The traits are built once, on the first call, as a function-local static.
    static const lists::ListTraits traits = [] {
        using lists::kAlignCentre;
        lists::ListTraits t;
        // There is one column per poi_field index, in the same order, ten in all to match
        // kPoiFields.
        t.columns = {
            {2, "", "POI ID", 60, 1, kAlignCentre, 0, 0},   {2, "", "POI TYPE", 60, 1, kAlignCentre, 0, 0},
            {2, "", "MMS CODE", 60, 1, kAlignCentre, 0, 1}, {2, "", "도/시", 60, 1, kAlignCentre, 0, 1},
            {2, "", "시/구/군", 60, 1, kAlignCentre, 0, 1}, {2, "", "동/읍/면", 60, 1, kAlignCentre, 0, 1},
            {2, "", "표시동", 60, 1, kAlignCentre, 0, 1},   {2, "", "전화", 60, 1, kAlignCentre, 0, 1},
            {2, "", "경도", 60, 1, kAlignCentre, 0, 0},     {2, "", "위도", 60, 1, kAlignCentre, 0, 0}};
        // Only the place number is compared as an integer. Every other column, including 경도 and
        // 위도, is compared as text.
        t.sortKinds.assign(kPoiFields, lists::SortKind::Text);
        // The place number is read as an integer; the list keeps to it until a header is clicked.
        t.sortKinds[poi_field::kId] = lists::SortKind::Integer;
        t.emphasised.assign(kPoiFields, false);
        t.emphasised[poi_field::kType] = true;
        t.money.assign(kPoiFields, false);
        t.defaultSortColumn = static_cast<int>(poi_field::kId);
        t.defaultAscending = true;
        return t;
    }();
    return traits;
}

std::string PoiRequest(std::string_view cp949Text) {
    // The request is two fixed fields followed by the searched text, joined by
    // protocol::BuildRequest.
    return protocol::BuildRequest({"C11153", "O96271", cp949Text});
}

bool LongEnoughToSearch(std::string_view cp949Text) {
    // For example, "교대" is 4 CP949 bytes and is searched, while "역" is 2 and is not.
    return cp949Text.size() >= kMinSearchBytes;
}

PoiRecord PoiOfShownRow(const lists::ReportList& list, std::size_t shownRow) {
    PoiRecord poi;
    // All ten cells of the shown row are copied as strings; state stays -1 until Choose sets it.
    for (std::size_t f = 0; f < kPoiFields; ++f) poi.fields[f] = std::string(list.Cell(shownRow, f));
    return poi;
}

void TakePoi(clients::ClientEntry& entry, const PoiRecord& poi, PoiCaller caller) {
    using namespace clients::client_field;
    entry[kPhone1] = poi.fields[poi_field::kPhone];
    entry[kPlaceCode] = poi.fields[poi_field::kPlaceCode];
    entry[kProvince] = poi.fields[poi_field::kProvince];
    entry[kDistrict] = poi.fields[poi_field::kDistrict];
    entry[kTown] = poi.fields[poi_field::kTown];
    entry[kDisplayName] = poi.fields[poi_field::kDisplayName];
    // For ClientEntryDialog, the entry's 경도 gets the "경도" column. For any other caller the pair is
    // crossed: 경도 receives the "위도" column and 위도 receives the "경도" column. Fields not named here
    // keep their values.
    const bool asCaptioned = caller == PoiCaller::ClientEntryDialog;
    entry[kLongitude] = poi.fields[asCaptioned ? poi_field::kLongitude : poi_field::kLatitude];
    entry[kLatitude] = poi.fields[asCaptioned ? poi_field::kLatitude : poi_field::kLongitude];
}

}  // namespace order
