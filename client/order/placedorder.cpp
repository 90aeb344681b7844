/*
 * Turns a reply the server accepted into the record the history lists. OrderNumberOf takes the
 * number from the reply, and PlacedOrderOf puts the form's texts beside it.
 */
#include "order/placedorder.h"

namespace order {

using namespace clients::client_field;

std::string OrderNumberOf(const protocol::RowList& reply) {
    if (reply.empty()) return {};
    const std::string_view no = reply.field(0, 0);
    if (no.empty()) return {};
    // A single non-digit gives no number. For example, "12A" yields an empty string, as does an
    // empty reply or an empty first field.
    for (char c : no)
        if (c < '0' || c > '9') return {};
    return std::string(no);
}

PlacedOrder PlacedOrderOf(const OrderForm& form, const SessionRecord& session, std::string orderNo,
                          std::time_t sentAt) {
    // The history names a place by the 표시동 it was ordered with, else by its 동/읍/면.
    auto name = [](const clients::ClientEntry& e) {
        // The 표시동 is used when present. Otherwise the 동/읍/면 is used, which may itself be empty.
        return e[kDisplayName].empty() ? e[kTown] : e[kDisplayName];
    };
    PlacedOrder placed;
    placed.orderNo = std::move(orderNo);
    placed.sentAt = sentAt;
    placed.orderer = OrdererText(form, session, 0);
    placed.origin = name(form.origin);
    placed.destination = name(form.destination);
    placed.memo = form.message;
    placed.reservation = form.ReservationText();
    placed.goodsName = form.goodsName;
    return placed;
}

}  // namespace order
