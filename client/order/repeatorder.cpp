/*
 * Makes a new order form from the values of a past order's history row, then resolves that order's
 * two places. RepeatedForm starts from InitialiseForm's defaults and keeps the current form's
 * orderer texts and cargo options. It blanks both places and copies in the row's names, companies,
 * payment, memo and reservation. Any value the form cannot take is named in notTaken. The caller
 * then searches each place: SinglePlaceMatch picks the one search row that fits the past name and
 * address, TakeResolvedPlace writes it into the form, and UnresolvedText words what is still left
 * for the user.
 */
#include "order/repeatorder.h"

#include <cstdio>

#include "core/sessionfields.h"
#include "order/placelabel.h"

namespace order {

using namespace clients::client_field;

namespace {

// The date is kept as its first ten characters ("yyyy-MM-dd"), and the hour and minute are kept as
// numbers for the pickers.
struct ReservationParts {
    std::string date;
    int hour = 0, minute = 0;
};

// The reservation text as the form sends it: "yyyy-MM-dd HH:mm" and nothing else.
std::optional<ReservationParts> ReadReservation(const std::string& text) {
    // The size check and the %n count together require the pattern to consume all 16 characters,
    // so any trailing text that sscanf would ignore is rejected.
    int year = 0, month = 0, day = 0, hour = -1, minute = -1, used = 0;
    if (text.size() != 16 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%n", &year, &month, &day, &hour, &minute, &used) != 5 ||
        used != 16 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59)
        return std::nullopt;
    // For example, a time part "14:35" gives hour 14 and minute 35, and the date part is passed on
    // as written.
    return ReservationParts{text.substr(0, 10), hour, minute};
}

// Pads to two digits, so 7 becomes "07", the form in which the hour and minute texts are kept.
std::string TwoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// The payment entry of that name (the last one, as for the session's default); -1 when there is none.
int PaymentIndex(const core::CodeTable& payments, std::string_view name) {
    // The loop scans every entry instead of stopping at the first match, so when two entries share
    // a name the later index wins; an empty table gives -1.
    int found = -1;
    for (std::size_t i = 0; i < payments.size(); ++i)
        if (payments[i].name == name) found = static_cast<int>(i);
    return found;
}

}  // namespace

OrderForm RepeatedForm(const OrderForm& current, const PastOrder& past, const SessionRecord& session,
                       const core::BasicData& tables, const std::string& today,
                       std::vector<std::string>* notTaken) {
    // When the caller passes no list, note does nothing and the form is still built.
    auto note = [notTaken](const char* caption) {
        if (notTaken) notTaken->push_back(caption);
    };
    OrderForm form;
    // Every field is reset to the session defaults first, so anything the row lacks keeps its
    // default.
    InitialiseForm(form, session, tables);
    // The orderer is whoever orders now, and the cargo options are remembered between orders.
    form.ordererTyped = current.ordererTyped;
    form.cargo = current.cargo;
    // today is kept only when the row has no readable reservation; the reservation block below
    // overwrites it.
    form.reservationDate = today;

    // Clearing the entries drops the base place that InitialiseForm put in the origin, so no place
    // code is left over from the defaults.
    form.origin = clients::ClientEntry{};
    form.destination = clients::ClientEntry{};
    // InitialiseForm named the base place; nothing is chosen until the places are found.
    form.originPlace = {};
    form.destinationPlace = {};
    // The edits show the row's names, so the user can see what the place search is looking for.
    form.originText = past.originName;
    form.destinationText = past.destinationName;
    // The server names an origin without a 거래처명 by the customer's own company: that name is not sent.
    if (past.originCompany != core::SessionField(session, core::session_field::kCompany))
        form.origin[kName] = past.originCompany;
    // The destination company is copied even when it is empty.
    form.destination[kCompany] = past.destinationCompany;

    // An empty payment name keeps the default and is not noted; only a name missing from the table
    // is noted.
    if (!past.payment.empty()) {
        const int payment = PaymentIndex(tables.PaymentTypeTable(), past.payment);
        if (payment >= 0)
            form.Selected(Row::Payment) = payment;
        else
            note("지불유형");
    }
    form.message = past.memo;
    if (!past.reservation.empty()) {
        // An unreadable reservation leaves reserved false and reservationDate at today.
        if (const auto at = ReadReservation(past.reservation)) {
            form.reserved = true;
            form.reservationDate = at->date;
            form.hourIndex = at->hour;
            form.hourText = TwoDigits(at->hour);
            // The minute picker moves in steps of ten, so 35 selects index 3 while minuteText
            // keeps "35".
            form.minuteIndex = at->minute / 10;
            form.minuteText = TwoDigits(at->minute);
        } else {
            note("예약시간");
        }
    }
    return form;
}

std::optional<PoiRecord> SinglePlaceMatch(const protocol::RowList& rows, std::string_view name,
                                          std::string_view address) {
    std::optional<PoiRecord> match;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto field = [&](std::size_t f) { return rows.field(r, f); };
        const std::string_view display = field(poi_field::kDisplayName);
        // A row with no display name is compared by its town instead, which is how the server
        // names such a place.
        if ((display.empty() ? field(poi_field::kTown) : display) != name) continue;
        // For example, the fields 서울, 서초구 and 서초동 give "서울 서초구 서초동".
        const std::string areas = std::string(field(poi_field::kProvince)) + " " +
                                  std::string(field(poi_field::kDistrict)) + " " +
                                  std::string(field(poi_field::kTown));
        // The address must start with those areas and then either end or continue after a space,
        // so a town that is only a prefix of the address's town does not match.
        const bool sameAddress = address.substr(0, areas.size()) == areas &&
                                 (address.size() == areas.size() || address[areas.size()] == ' ');
        if (!sameAddress) continue;
        // A second fitting row makes the result ambiguous, so the function returns nullopt at once
        // instead of choosing one.
        if (match) return std::nullopt;
        match.emplace();
        // The record's state is reset to 0, and every column of the row is copied in as text.
        match->state = 0;
        for (std::size_t f = 0; f < kPoiFields; ++f) match->fields[f] = std::string(field(f));
    }
    return match;
}

// The edit text becomes the place's town, and the place label is built from the search row, the
// same values a pick in the search sets.
void TakeResolvedPlace(OrderForm& form, bool origin, const PoiRecord& place) {
    clients::ClientEntry& entry = origin ? form.origin : form.destination;
    TakePoi(entry, place, PoiCaller::OrderOrAccount);
    (origin ? form.originText : form.destinationText) = entry[kTown];
    (origin ? form.originPlace : form.destinationPlace) = PlaceLabelOfPoi(place);
}

std::string UnresolvedText(bool origin, bool destination) {
    if (origin && destination) return "출발지와 도착지를 찾지 못했습니다. 직접 입력해 주세요.";
    if (origin) return "출발지를 찾지 못했습니다. 직접 입력해 주세요.";
    if (destination) return "도착지를 찾지 못했습니다. 직접 입력해 주세요.";
    return {};
}

}  // namespace order
