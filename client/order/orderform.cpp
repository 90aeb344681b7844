/*
 * Turns the order form into what the tab shows and sends. RowTable maps each button row to its
 * code table, and SelectedEntry and CargoCode give codes only for indexes that fit.
 * OrderRequestFields lists the 43 request fields from the session, the orderer texts, both places
 * and the selections. InitialiseForm fills a new form from the session's base place and payment
 * name.
 */
#include "order/orderform.h"

#include <cstdio>

#include "core/sessionfields.h"
#include "platform/cp949.h"
#include "protocol/fields.h"

namespace order {

using namespace clients::client_field;

// Row::Payment, and any value outside the enum, falls through to the payment table.
const core::CodeTable& RowTable(const core::BasicData& tables, Row row) {
    switch (row) {
        case Row::Route:
            return tables.RouteTypeTable();
        case Row::Vehicle:
            return tables.VehicleTypeTable();
        case Row::Goods:
            return tables.GoodsTypeTable();
        case Row::Payment:
            break;
    }
    return tables.PaymentTypeTable();
}

const core::CodeEntry* SelectedEntry(const OrderForm& form, const core::BasicData& tables, Row row) {
    const core::CodeTable& table = RowTable(tables, row);
    const int index = form.Selected(row);
    // Negative and too-large indexes both give nullptr, so callers produce an empty code or name.
    return index >= 0 && static_cast<std::size_t>(index) < table.size()
               ? &table[static_cast<std::size_t>(index)]
               : nullptr;
}

int DefaultPaymentIndex(const core::CodeTable& payments, std::string_view paymentName) {
    int found = 0;
    // There is no early break, so the last match wins: names [A, B, A] looked up for A give 2, and
    // no match leaves 0.
    for (std::size_t i = 0; i < payments.size(); ++i)
        if (payments[i].name == paymentName) found = static_cast<int>(i);
    return found;
}

void TakeBasePlace(clients::ClientEntry& entry, const SessionRecord& session) {
    auto s = [&](int n) { return std::string(core::SessionField(session, n)); };
    if (s(15).empty()) return;
    entry[kPlaceCode] = s(15);
    entry[kProvince] = s(18);
    entry[kDistrict] = s(19);
    entry[kTown] = s(20);
    entry[kDisplayName] = s(21);
    entry[kDetail] = s(22);
    // Longitude comes from session field 17 and latitude from field 16.
    entry[kLongitude] = s(17);
    entry[kLatitude] = s(16);
}

void InitialiseForm(OrderForm& form, const SessionRecord& session, const core::BasicData& tables) {
    TakeBasePlace(form.origin, session);
    // The edit text is set only when there is a base place code; without one, it stays empty while
    // the label still comes from PlaceLabelOfBase.
    if (!core::SessionField(session, 15).empty())
        form.originText = std::string(core::SessionField(session, 21));
    form.originPlace = PlaceLabelOfBase(session);
    form.Selected(Row::Route) = 0;
    form.Selected(Row::Vehicle) = 0;
    form.Selected(Row::Goods) = 0;
    form.Selected(Row::Payment) = DefaultPaymentIndex(
        tables.PaymentTypeTable(), core::SessionField(session, core::session_field::kPaymentType));
}

std::string OrdererText(const OrderForm& form, const SessionRecord& session, std::size_t i) {
    const auto& typed = form.ordererTyped[i];
    // A typed empty string still wins over the session value; only nullopt falls back to the
    // session.
    return typed ? *typed : std::string(core::SessionField(session, kOrdererSessionFields[i]));
}

bool ReservationHasPassed(const OrderForm& form, std::time_t now) {
    if (!form.reserved) return false;
    std::tm tm{};
    int year = 0, month = 0, day = 0, hour = -1, minute = -1;
    char tail = 0;
    const std::string text = form.reservationDate + " " + form.TimeText();
    // The date and time must parse into exactly five values; anything missing or left over counts
    // as passed.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &year, &month, &day, &hour, &minute, &tail) != 5)
        return true;
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // tm_isdst -1 lets mktime decide daylight saving for the local zone, and a mktime failure also
    // counts as passed.
    tm.tm_isdst = -1;
    const std::time_t at = std::mktime(&tm);
    // The test is strictly less: 09:00 with now at 09:30 the same day has passed, while a time
    // exactly equal to now has not.
    return at == static_cast<std::time_t>(-1) || at < now;
}

std::string CargoCode(const OrderForm& form, const core::BasicData& tables, bool secondTable) {
    const core::CodeEntry* vehicle = SelectedEntry(form, tables, Row::Vehicle);
    // With no vehicle selected, or any vehicle other than the cargo truck, both cargo fields send
    // "0".
    if (!vehicle || vehicle->code != kCargoTruckCode) return "0";
    const core::CodeTable& table = secondTable ? tables.VehicleKindTable2() : tables.VehicleKindTable1();
    const int index = secondTable ? form.cargo.kind2 : form.cargo.kind1;
    // A list with nothing chosen gives -1: never a table lookup.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return "0";
    return table[static_cast<std::size_t>(index)].code;
}

std::vector<std::string> OrderRequestFields(const OrderForm& form, const SessionRecord& session,
                                            const core::BasicData& tables) {
    auto s = [&](int n) { return std::string(core::SessionField(session, n)); };
    auto code = [&](Row row) {
        const core::CodeEntry* e = SelectedEntry(form, tables, row);
        return e ? e->code : std::string();
    };
    const auto& o = form.origin;
    const auto& d = form.destination;
    auto orderer = [&](std::size_t i) { return OrdererText(form, session, i); };
    // Session fields 1 to 3 come first, then the four orderer texts. Next come the origin and the
    // destination, each ending with an empty field, then the fixed "10" and the row codes, with
    // cargo table 2 placed before table 1. The texts, the reservation, two empty fields and the
    // terminal pickup text follow.
    return {s(1),
            s(2),
            s(3),
            orderer(0),
            orderer(1),
            orderer(2),
            orderer(3),
            o[kPlaceCode],
            o[kProvince],
            o[kDistrict],
            o[kTown],
            o[kDisplayName],
            o[kLongitude],
            o[kLatitude],
            o[kPhone1],
            o[kName],
            o[kDepartment],
            "",
            d[kPlaceCode],
            d[kProvince],
            d[kDistrict],
            d[kTown],
            d[kDisplayName],
            d[kLongitude],
            d[kLatitude],
            d[kPhone1],
            d[kName],
            d[kDepartment],
            "",
            "10",
            code(Row::Route),
            code(Row::Vehicle),
            CargoCode(form, tables, true),
            CargoCode(form, tables, false),
            code(Row::Goods),
            code(Row::Payment),
            form.message,
            form.goodsName,
            form.remarks,
            form.ReservationText(),
            "",
            "",
            form.terminalPickupText};
}

std::string OrderRequest(const OrderForm& form, const SessionRecord& session, const core::BasicData& tables) {
    return protocol::BuildRequest(OrderRequestFields(form, session, tables));
}

std::string ConfirmationText(const OrderForm& form, const core::BasicData& tables) {
    using platform::Cp949;
    auto name = [&](Row row) {
        const core::CodeEntry* e = SelectedEntry(form, tables, row);
        return e ? e->name : std::string();
    };
    std::string text = Cp949("다음과 같이 접수하시겠습니까 ?\r");
    // Each place is named by its town field only; a selection outside its table shows an empty
    // name, and the time line is empty without a reservation.
    text += Cp949("   출 발 지 : ") + form.origin[kTown] + "\r";
    text += Cp949("   도 착 지 : ") + form.destination[kTown] + "\r";
    text += Cp949("   차량종류 : ") + name(Row::Vehicle) + "\r";
    text += Cp949("   물품종류 : ") + name(Row::Goods) + "\r";
    text += Cp949("   지불유형 : ") + name(Row::Payment) + "\r";
    text += Cp949("   예약시간 : ") + form.ReservationText() + "\r";
    return text;
}

}  // namespace order
