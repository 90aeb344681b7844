#pragma once
// The order history's list and its figures, without a window: the 18 columns, the request, the
// periods of the period menu, the click guard and the totals.
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>

#include "lists/reportlist.h"
#include "platform/clock.h"
#include "zelvorin_net.h"

namespace history {

// Seen by stored files: the Control.ini section existing users' files hold, kept as it always was.
inline constexpr const char* kHistorySection = "CTab4History";
// Seen by the user: the name a failure box shows ("Error: <name> <request>"), kept as it always was.
inline constexpr const char* kSearchMethod = "CTab4HistoryPane::OnBnClickedButtonSearch";
inline constexpr const char* kExportPrefix = "카드_";
inline constexpr std::uint32_t kClickGuardMs = 1000;

namespace history_field {
inline constexpr std::size_t kAcceptedAt = 0;   // 접수일자
inline constexpr std::size_t kState = 1;        // 상태
inline constexpr std::size_t kPayment = 2;      // 결제
inline constexpr std::size_t kUser = 3;         // 사용자
inline constexpr std::size_t kOrigin = 5;       // 출발지
inline constexpr std::size_t kDestination = 8;  // 도착지
inline constexpr std::size_t kFee = 10;         // 탁송료
inline constexpr std::size_t kCash = 11;        // 현금
inline constexpr std::size_t kCard = 12;        // 카드
inline constexpr std::size_t kReservedAt = 17;  // 예약시간
}  // namespace history_field

const lists::ListTraits& HistoryTraits();

// A calendar day.
struct Day {
    int year = 0, month = 0, day = 0;
    bool operator==(const Day&) const = default;
    bool operator<(const Day& o) const {
        return std::tie(year, month, day) < std::tie(o.year, o.month, o.day);
    }
    // "%y%m%d", as the request carries it.
    std::string RequestText() const;
};

Day LocalDay(std::time_t t);

// The five periods of "조회기간선택", from the local time now: 오늘, 어제, 최근일주일, 지난달, 이번달.
inline constexpr int kPeriodCount = 5;
std::pair<Day, Day> PeriodDays(int item, std::time_t now);

// Request 283: account key, branch, customer number, first and last day.
std::string HistoryRequest(const SessionRecord& session, const Day& from, const Day& to);

// Accepts a search click unless the last accepted one was less than a second ago.
class ClickGuard {
  public:
    explicit ClickGuard(platform::Clock& clock) : clock_(clock) {}
    bool Accept();
    // Whether a click now would be accepted, without taking it.
    bool WouldAccept();

  private:
    platform::Clock& clock_;
    bool clicked_ = false;
    std::uint32_t last_ = 0;
};

// Counts and sums of the cash and card payments of the shown rows.
struct Totals {
    std::int32_t cashCount = 0;
    std::int64_t cashTotal = 0;
    std::int32_t cardCount = 0;
    std::int64_t cardTotal = 0;

    static Totals Of(const lists::ReportList& list);
    // Adds the store's rows from `from` on.
    void Add(const lists::RowStore& store, std::size_t from);
    // The six counter texts (UTF-8): 현금 count and amount, 카드 count and amount, 합계 count and amount.
    std::array<std::string, 6> CounterTexts() const;
};

// A history row's identity across two searches: 접수일자, 사용자, 출발지 and 도착지.
std::string RowKey(const lists::ReportList& list, std::size_t shownRow);
std::string StoreRowKey(const lists::RowStore& store, std::size_t storeRow);

}  // namespace history
