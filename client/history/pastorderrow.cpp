#include "history/pastorderrow.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "history/historylist.h"

namespace history {
namespace {

// The history's columns a repeated order reads, beside those historylist names.
constexpr std::size_t kOriginCompany = 4;
constexpr std::size_t kOriginAddress = 6;
constexpr std::size_t kDestinationCompany = 7;
constexpr std::size_t kDestinationAddress = 9;
constexpr std::size_t kMemo = 16;
constexpr std::size_t kReservation = 17;

// 접수일자 ("yyyy-MM-dd HH:mm:ss", local time) in seconds.
std::optional<std::time_t> AcceptedAt(std::string_view text) {
    std::tm tm{};
    if (std::sscanf(std::string(text).c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &tm.tm_year, &tm.tm_mon,
                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
        return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

}  // namespace

order::PastOrder PastOrderOfRow(const lists::ReportList& list, std::size_t shownRow) {
    using namespace history_field;
    auto cell = [&](std::size_t c) { return std::string(list.Cell(shownRow, c)); };
    order::PastOrder past;
    past.originName = cell(kOrigin);
    past.originAddress = cell(kOriginAddress);
    past.originCompany = cell(kOriginCompany);
    past.destinationName = cell(kDestination);
    past.destinationAddress = cell(kDestinationAddress);
    past.destinationCompany = cell(kDestinationCompany);
    past.payment = cell(kPayment);
    past.memo = cell(kMemo);
    past.reservation = cell(kReservation);
    return past;
}

void PlacedOrders::Add(const order::PlacedOrder& placed) {
    if (placed.goodsName.empty()) return;
    // A program left running for weeks keeps the orders of the last days, not every one.
    if (placed_.size() >= kKept) placed_.erase(placed_.begin(), placed_.begin() + kKept / 2);
    placed_.push_back(placed);
}

std::string PlacedOrders::GoodsNameOf(const lists::ReportList& list, std::size_t shownRow) const {
    using namespace history_field;
    if (placed_.empty() || shownRow >= list.shownCount()) return {};
    const auto accepted = AcceptedAt(list.Cell(shownRow, kAcceptedAt));
    if (!accepted) return {};
    const order::PlacedOrder* best = nullptr;
    long bestGap = kClockSlackSeconds + 1;
    for (const order::PlacedOrder& p : placed_) {
        if (list.Cell(shownRow, kUser) != p.orderer || list.Cell(shownRow, kOrigin) != p.origin ||
            list.Cell(shownRow, kDestination) != p.destination || list.Cell(shownRow, kMemo) != p.memo ||
            list.Cell(shownRow, kReservation) != p.reservation)
            continue;
        const long gap = std::labs(static_cast<long>(*accepted - p.sentAt));
        if (gap < bestGap) bestGap = gap, best = &p;
    }
    return best ? best->goodsName : std::string();
}

}  // namespace history
