#include "orderservice.h"

#include <optional>
#include <string>
#include <utility>

#include "groupcommit.h"
#include "protocol/rowlist.h"
#include "requestfields.h"
#include "tariff.h"
#include "texts.h"
#include "transaction.h"

namespace server {
namespace {

constexpr const char* kCargoTruck = "18804";

// Request fields 8..18 (origin) or 19..29 (destination), numbered from 1 as the client sends them.
OrderPlace PlaceFields(const std::vector<std::string>& f, std::size_t first, const Place& place) {
    auto at = [&f, first](std::size_t k) { return f[first - 1 + k]; };
    OrderPlace p;
    p.code = at(0);
    p.area1 = at(1);
    p.area2 = at(2);
    p.area3 = at(3);
    p.display = at(4);
    p.x = at(5);
    p.y = at(6);
    p.phone = at(7);
    p.name = at(8);
    p.dept = at(9);
    p.extra = at(10);
    if (p.display.empty()) p.display = place.display;
    if (p.area3.empty()) p.area3 = place.area3;
    p.address = place.area1 + " " + place.area2 + " " + place.area3 + " " + place.detail;
    return p;
}

}  // namespace

Reply OrderService::Place(const Session& session, std::string_view body, std::int64_t now) {
    auto req = ParseRequest(body, kOrderFields);
    if (req.refusal) return *req.refusal;
    const auto& f = req.fields;
    if (auto refusal = CheckOwner(session, f, 3)) return *refusal;
    auto at = [&f](std::size_t n) -> const std::string& { return f[n - 1]; };

    ReadTransaction lookups(book_.database());
    auto from = at(8).empty() ? std::nullopt : store_.FindPlace(at(8));
    if (!from) return Reply::Refused(text::kOriginInvalid);
    auto to = at(19).empty() ? std::nullopt : store_.FindPlace(at(19));
    if (!to) return Reply::Refused(text::kDestinationInvalid);
    if (!store_.CodeName("186", at(31))) return Reply::Refused(text::kRouteInvalid);
    if (!store_.CodeName("188", at(32))) return Reply::Refused(text::kVehicleInvalid);
    bool cargo = at(32) == kCargoTruck;
    // "0" (or nothing, from a client whose vehicle-kind list was empty) means no cargo option.
    auto cargoOk = [&](std::size_t n, const char* table) {
        return at(n).empty() || at(n) == "0" || (cargo && store_.CodeName(table, at(n)));
    };
    if (!cargoOk(33, "190") || !cargoOk(34, "191")) return Reply::Refused(text::kCargoInvalid);
    if (!store_.CodeName("187", at(35))) return Reply::Refused(text::kGoodsInvalid);
    auto paymentName = store_.CodeName("148", at(36));
    if (!paymentName) return Reply::Refused(text::kPaymentInvalid);
    std::optional<std::int64_t> reservedAt;
    if (!at(40).empty()) {
        reservedAt = ReservationTime(at(40));
        if (!reservedAt) return Reply::Refused(text::kReservationInvalid);
    }
    // The request names the destination's contact, not its company: the company is the one the
    // customer's client book keeps for that contact, and none for a contact the book does not know.
    std::string destinationCompany = store_.ClientCompany(session.customerId, at(27), at(26));

    lookups.End();

    NewOrder o;
    o.customerId = session.customerId;
    o.userId = session.userId;
    o.acceptedAt = now;
    o.orderer = at(4);
    o.dept = at(5);
    o.phone = at(6);
    o.mobile = at(7);
    o.origin = PlaceFields(f, 8, *from);
    o.destination = PlaceFields(f, 19, *to);
    // The order form has no company field; a nameless origin is the customer's own place.
    o.origin.company = o.origin.name.empty() ? session.fields[5] : o.origin.name;
    o.destination.company = std::move(destinationCompany);
    o.kind = at(30);
    o.route = at(31);
    o.vehicle = at(32);
    o.cargo2 = at(33);
    o.cargo1 = at(34);
    o.goods = at(35);
    o.payment = at(36);
    o.paymentName = *paymentName;
    o.message = at(37);
    o.goodsName = at(38);
    o.remarks = at(39);
    o.reservation = at(40);
    o.reservedAt = reservedAt;
    o.extra1 = at(41);
    o.extra2 = at(42);
    o.terminalPickup = at(43);
    o.fee = FeeForVehicle(o.vehicle, StraightDistanceKm(from->lon, from->lat, to->lon, to->lat));
    o.cash = *paymentName == "현금" ? o.fee : 0;
    o.card = *paymentName == "카드" ? o.fee : 0;

    // Committed together with the orders other connections place at the same moment; the reply goes out
    // only once the commit holding this order is durable.
    std::int64_t orderNo = 0;
    CommitWrite(book_.database(), [&](Database& db) { orderNo = OrderBook(db).Insert(o); });
    return Reply::Success(protocol::BuildRowList({{std::to_string(orderNo)}}));
}

}  // namespace server
