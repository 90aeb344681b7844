#pragma once
// The order (type 26): 43 fields, checked, priced and committed before 'S' is answered.
#include <cstdint>
#include <string_view>

#include "orderbook.h"
#include "reply.h"
#include "session.h"
#include "store.h"

namespace server {

inline constexpr std::size_t kOrderFields = 43;

class OrderService {
  public:
    OrderService(Store& store, OrderBook& book) : store_(store), book_(book) {}

    // 'S' with a one-row list holding the new order number, or 'X' with the reason.
    Reply Place(const Session& session, std::string_view body, std::int64_t now);

  private:
    Store& store_;
    OrderBook& book_;
};

}  // namespace server
