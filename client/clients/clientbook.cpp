/*
 * Supplies the client book's fixed list settings and its list request, and maps a row on screen
 * back to a client entry holding its store position.
 */
#include "clients/clientbook.h"

#include "core/sessionfields.h"
#include "protocol/fields.h"

namespace clients {

const lists::ListTraits& ClientBookTraits() {
    // Built once, on the first call, by a lambda; every caller shares the same object.
    static const lists::ListTraits traits = [] {
        using lists::kAlignCentre;
        lists::ListTraits t;
        t.columns = {
            {2, "", "회사명", 90, 1, kAlignCentre, 0, 1},   {2, "", "거래처명", 90, 1, kAlignCentre, 0, 1},
            {2, "", "부서", 80, 1, kAlignCentre, 0, 1},     {2, "", "전화1", 90, 1, kAlignCentre, 0, 1},
            {2, "", "전화2", 90, 1, kAlignCentre, 0, 1},    {2, "", "내선", 60, 1, kAlignCentre, 0, 1},
            {2, "", "MMS CODE", 60, 1, kAlignCentre, 0, 0}, {2, "", "도/시", 60, 1, kAlignCentre, 0, 1},
            {2, "", "시/구/군", 60, 1, kAlignCentre, 0, 1}, {2, "", "동/읍/면", 60, 1, kAlignCentre, 0, 1},
            {2, "", "표시동", 80, 1, kAlignCentre, 0, 1},   {2, "", "상세지명", 100, 1, kAlignCentre, 0, 1},
            {2, "", "경도", 60, 1, kAlignCentre, 0, 0},     {2, "", "위도", 60, 1, kAlignCentre, 0, 0},
            {2, "", "메모", 80, 1, kAlignCentre, 0, 1},
        };
        // sortKinds, emphasised and money each have one slot per client field, indexed by the
        // client_field constants.
        t.sortKinds.assign(client_field::kCount, lists::SortKind::Text);
        t.sortKinds[client_field::kLongitude] = lists::SortKind::Decimal;
        t.sortKinds[client_field::kLatitude] = lists::SortKind::Decimal;
        t.emphasised.assign(client_field::kCount, false);
        t.emphasised[client_field::kName] = true;
        t.money.assign(client_field::kCount, false);
        t.filterColumns = {client_field::kName, client_field::kCompany};
        t.defaultSortColumn = static_cast<int>(client_field::kName);
        t.defaultAscending = false;
        return t;
    }();
    return traits;
}

std::string ClientListRequest(const SessionRecord& session) {
    using namespace core::session_field;
    // Four fields in this order, the last empty, are joined by protocol::BuildRequest.
    return protocol::BuildRequest({core::SessionField(session, kAccountKey),
                                   core::SessionField(session, kBranch),
                                   core::SessionField(session, kCustomerNo), ""});
}

ClientEntry EntryOfShownRow(const lists::ReportList& list, std::size_t shownRow) {
    ClientEntry entry;
    // StoreRow maps the shown row to its store row, so position refers to the stored row whatever
    // order the list shows.
    entry.position = static_cast<std::int32_t>(list.StoreRow(shownRow));
    // Every field index below client_field::kCount is copied from the shown row into an owned
    // string.
    for (std::size_t f = 0; f < client_field::kCount; ++f) entry[f] = std::string(list.Cell(shownRow, f));
    return entry;
}

}  // namespace clients
