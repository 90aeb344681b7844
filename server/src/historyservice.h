#pragma once
// The order history (type 27): the customer's orders of a date range, newest first, sent in parts of
// at most `partRows` rows. Each part is: part number, continuation flag ("C" while more parts follow,
// "E" on the last), then a row list of 18 columns.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "orderbook.h"
#include "reply.h"
#include "session.h"

namespace server {

class HistoryService {
  public:
    HistoryService(OrderBook& book, std::size_t partRows) : book_(book), partRows_(partRows ? partRows : 1) {}

    // Sends every part through the sink; a refusal is one 'X' frame.
    void Search(const Session& session, std::string_view body, const ReplySink& sink);

  private:
    OrderBook& book_;
    std::size_t partRows_;
};

// Local-time seconds of 00:00:00 of the first day and 23:59:59 of the last for two "%y%m%d" dates
// (swapped when given in the wrong order); nullopt when a date is not a real day.
std::optional<std::pair<std::int64_t, std::int64_t>> DayRange(std::string_view start, std::string_view end);

}  // namespace server
