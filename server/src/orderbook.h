#pragma once
// Orders: taking them, the history of a customer and the progress of dispatch.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "protocol/services.h"
#include "records.h"

namespace server {

struct OrderPlace {
    std::string code, area1, area2, area3, display, x, y, phone, name, dept, extra;
    std::string address;  // as the history shows it
    std::string company;  // the 회사명 column of the history
};

struct NewOrder {
    std::int64_t customerId = 0;
    std::int64_t userId = 0;
    std::int64_t acceptedAt = 0;  // seconds since the epoch
    std::string orderer, dept, phone, mobile;
    OrderPlace origin, destination;
    std::string kind, route, vehicle, cargo2, cargo1, goods, payment, paymentName;
    std::string message, goodsName, remarks, reservation, extra1, extra2, terminalPickup;
    // The reservation's time (seconds since the epoch); none for an order to be fetched at once.
    std::optional<std::int64_t> reservedAt;
    int fee = 0, cash = 0, card = 0;
};

struct Rider {
    std::string number, name, phone;
};

using protocol::kHistoryColumns;
// A history row's texts, valid during the call that hands them over.
using HistoryView = std::array<std::string_view, kHistoryColumns>;

// "%Y-%m-%d %H:%M:%S" of many times in a row without a time zone lookup for each.
class LocalTimeText {
  public:
    std::string_view Format(std::int64_t seconds);

  private:
    static constexpr std::int64_t kNoDay = std::numeric_limits<std::int64_t>::min() / 2;
    std::int64_t dayStart_ = kNoDay;
    char text_[32] = {};
};

// The advisory lock of PostgreSQL that the dispatching process holds ("ZLVDISP1" as a number).
inline constexpr std::int64_t kDispatchLockKey = 0x5a4c564449535031;

class OrderBook {
  public:
    explicit OrderBook(Database& db) : db_(db) {}
    Database& database() const { return db_; }

    // Stores the order and returns its number once the commit is on disk.
    std::int64_t Insert(const NewOrder& order);
    void MarkDispatched(std::int64_t orderNo, std::int64_t when, const Rider& rider);
    void MarkCompleted(std::int64_t orderNo, std::int64_t when);

    // Orders of the customer accepted in [from, to] (seconds), newest first, one call per row. The
    // callback returns false to stop early.
    void History(std::int64_t customerId, std::int64_t from, std::int64_t to,
                 const std::function<bool(const HistoryView&)>& row);

    // Moves orders on: accepted ones older than `stepSeconds` get a rider, dispatched ones older than
    // that are completed. A reserved order counts its age from its reservation time, not from its
    // acceptance. Returns how many orders changed.
    int AdvanceDispatch(std::int64_t now, std::int64_t stepSeconds);

    // Whether this connection may run AdvanceDispatch: on PostgreSQL one connection among all the
    // processes of a database at a time (the first to ask, until its connection ends); on SQLite always.
    bool TakeDispatchLead();

    OrderState StateOf(std::int64_t orderNo);
    std::int64_t CountOrders();

  private:
    Database& db_;
};

// "YYYY-MM-DD HH:MM:SS" in local time.
std::string FormatLocalTime(std::int64_t seconds);
// The time of a reservation text as the order form sends it, "YYYY-MM-DD HH:MM" in local time; nullopt
// when the text is not such a time.
std::optional<std::int64_t> ReservationTime(std::string_view text);
const char* StateName(OrderState state);

}  // namespace server
