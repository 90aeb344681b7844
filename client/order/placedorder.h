#pragma once
// An order the server has just accepted, as the history will list it: what the order tab tells the
// rest of the program about it. No widgets here.
#include <ctime>
#include <string>

#include "order/orderform.h"
#include "protocol/rowlist.h"

namespace order {

struct PlacedOrder {
    std::string orderNo;  // from the reply; empty when it carried none
    std::time_t sentAt = 0;
    // As the history row shows them (CP949): 사용자, 출발지, 도착지, 메모 and 예약시간.
    std::string orderer;
    std::string origin;
    std::string destination;
    std::string memo;
    std::string reservation;
    std::string goodsName;  // 물품명, which the history row does not carry
};

// The order number of an order reply: the first field of its first row, when it is a number.
std::string OrderNumberOf(const protocol::RowList& reply);

PlacedOrder PlacedOrderOf(const OrderForm& form, const SessionRecord& session, std::string orderNo,
                          std::time_t sentAt);

}  // namespace order
