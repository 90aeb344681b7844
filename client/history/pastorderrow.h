#pragma once
// What a history row tells of its order for "다시 주문", and the 물품명 of the orders placed in this run
// (the row does not carry it) for their order slips.
#include <string>
#include <vector>

#include "lists/reportlist.h"
#include "order/placedorder.h"
#include "order/repeatorder.h"

namespace history {

order::PastOrder PastOrderOfRow(const lists::ReportList& list, std::size_t shownRow);

// The orders this program placed, kept to be found again among the history's rows.
class PlacedOrders {
  public:
    // How far the server's 접수일자 may lie from the time the order was sent.
    static constexpr long kClockSlackSeconds = 600;
    static constexpr std::size_t kKept = 20000;

    void Add(const order::PlacedOrder& placed);
    // The 물품명 of the placed order that is this row (CP949): same 사용자, places, 메모 and 예약시간,
    // accepted nearest the time it was sent. Empty when none is, or it went without one.
    std::string GoodsNameOf(const lists::ReportList& list, std::size_t shownRow) const;

  private:
    std::vector<order::PlacedOrder> placed_;
};

}  // namespace history
