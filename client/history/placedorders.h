#pragma once
// The orders this program placed, kept in the work folder, to be found again among the history's rows:
// the row does not carry an order's 물품명, its slip gets it from here.
#include <cstddef>
#include <string>
#include <vector>

#include "lists/reportlist.h"
#include "order/placedorder.h"

namespace history {

inline constexpr const char* kPlacedOrdersFileName = "PlacedOrders.txt";

class PlacedOrders {
  public:
    // How far the server's 접수일자 may lie from the time the order was sent.
    static constexpr long kClockSlackSeconds = 600;
    // The newest orders kept; a file that grew past twice as many is cut back when it is read.
    static constexpr std::size_t kKept = 20000;

    // Kept in memory only when path is empty; else read from the file, and each order added is written
    // to it at once.
    explicit PlacedOrders(std::string path = {});

    void Add(const order::PlacedOrder& placed);
    // The 물품명 of the placed order that is this row (CP949): same 사용자, places, 메모 and 예약시간,
    // accepted nearest the time it was sent. Empty when none is, or it went without one.
    std::string GoodsNameOf(const lists::ReportList& list, std::size_t shownRow) const;
    std::size_t size() const { return placed_.size(); }

  private:
    void Load();

    std::string path_;
    std::vector<order::PlacedOrder> placed_;
};

}  // namespace history
