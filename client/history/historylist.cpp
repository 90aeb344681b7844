/*
 * Builds the history list's fixed column setup and the plain figures around it: the days of each
 * period, the request text, the click guard, the payment totals and the row keys. HistoryTraits
 * builds its traits on first call and returns the same object after. PeriodDays works in local
 * calendar days and steps months through MonthStart so year ends roll over. Totals reads the 현금
 * and 카드 cells, and the row keys join four cells so that a row can be matched across two searches.
 */
#include "history/historylist.h"

#include "core/sessionfields.h"
#include "lists/formatamount.h"
#include "protocol/fields.h"

namespace history {

using namespace history_field;

const lists::ListTraits& HistoryTraits() {
    static const lists::ListTraits traits = [] {
        using lists::kAlignCentre;
        using lists::kAlignRight;
        lists::ListTraits t;
        // Eighteen columns in the order of the history_field indices, from 접수일자 at 0 to 예약시간 at
        // 17.
        t.columns = {
            {2, "", "접수일자", 120, 1, kAlignCentre, 0, 1},
            {2, "", "상태", 60, 1, kAlignCentre, 0, 1},
            {2, "", "결제", 60, 1, kAlignCentre, 0, 1},
            {2, "", "사용자", 70, 1, kAlignCentre, 0, 1},
            {2, "", "출발지회사명", 70, 1, kAlignCentre, 0, 1},
            {2, "", "출발지", 70, 1, kAlignCentre, 0, 1},
            {2, "", "출발지주소", 100, 1, kAlignCentre, 0, 1},
            {2, "", "도착지회사명", 70, 1, kAlignCentre, 0, 1},
            {2, "", "도착지", 70, 1, kAlignCentre, 0, 1},
            {2, "", "도착지주소", 100, 1, kAlignCentre, 0, 1},
            {2, "", "탁송료", 80, 1, kAlignRight, 0, 1},
            {2, "", "현금", 80, 1, kAlignRight, 0, 1},
            {2, "", "카드", 80, 1, kAlignRight, 0, 1},
            {2, "", "라이더번호", 80, 1, kAlignCentre, 0, 1},
            {2, "", "라이더명", 80, 1, kAlignCentre, 0, 1},
            {2, "", "라이더휴대폰", 80, 1, kAlignCentre, 0, 1},
            {2, "", "메모", 100, 1, kAlignCentre, 0, 1},
            {2, "", "예약시간", 100, 1, kAlignCentre, 0, 1},
        };
        t.sortKinds.assign(t.columns.size(), lists::SortKind::Text);
        t.emphasised.assign(t.columns.size(), false);
        t.money.assign(t.columns.size(), false);
        // 탁송료, 현금 and 카드 sort as integers and count as money; only 현금 and 카드 are emphasised.
        for (std::size_t c : {kFee, kCash, kCard}) {
            t.sortKinds[c] = lists::SortKind::Integer;
            t.money[c] = true;
        }
        t.emphasised[kCash] = t.emphasised[kCard] = true;
        // The search box looks through every column that holds text, not through the amounts.
        for (std::size_t c = 0; c < t.columns.size(); ++c)
            if (t.sortKinds[c] == lists::SortKind::Text) t.filterColumns.push_back(c);
        t.timeColumns = {{kAcceptedAt, "0000-00-00 00:00:00"}, {kReservedAt, "0000-00-00 00:00"}};
        // By default the newest 접수일자 comes first.
        t.defaultSortColumn = static_cast<int>(kAcceptedAt);
        t.defaultAscending = false;
        return t;
    }();
    return traits;
}

std::string Day::RequestText() const {
    char buf[16];
    // year % 100 keeps the last two digits and %02d pads each part, so every text is six digits.
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", year % 100, month, day);
    return buf;
}

Day LocalDay(std::time_t t) {
    std::tm tm{};
    // localtime_r turns the instant into the day in the local time zone.
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

namespace {

// 00:00 on the first day of a month, local time; the month may run past December.
std::time_t MonthStart(int year, int month) {
    std::tm tm{};
    // Month 13 gives year + 1 and month index 0, January of the next year.
    tm.tm_year = year - 1900 + (month - 1) / 12;
    tm.tm_mon = (month - 1) % 12;
    tm.tm_mday = 1;
    // -1 lets mktime decide whether daylight saving applies.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

std::pair<Day, Day> PeriodDays(int item, std::time_t now) {
    constexpr std::time_t kDay = 86400;
    const Day today = LocalDay(now);
    switch (item) {
        case 0:
            return {today, today};
        case 1:
            return {LocalDay(now - kDay), LocalDay(now - kDay)};
        case 2:
            // From seven days back through today: eight calendar days.
            return {LocalDay(now - 7 * kDay), today};
        case 3: {
            // January goes back to December of the year before.
            const std::time_t first =
                today.month == 1 ? MonthStart(today.year - 1, 12) : MonthStart(today.year, today.month - 1);
            // One day before the first of this month lands on the last day of last month.
            return {LocalDay(first), LocalDay(MonthStart(today.year, today.month) - kDay)};
        }
        default:
            // December runs on to January of the next year.
            return {LocalDay(MonthStart(today.year, today.month)),
                    LocalDay(MonthStart(today.year, today.month + 1) - kDay)};
    }
}

std::string HistoryRequest(const SessionRecord& session, const Day& from, const Day& to) {
    using namespace core::session_field;
    return protocol::BuildRequest(
        {core::SessionField(session, kAccountKey), core::SessionField(session, kBranch),
         core::SessionField(session, kCustomerNo), from.RequestText(), to.RequestText()});
}

bool ClickGuard::WouldAccept() {
    return !clicked_ || clock_.TickCount() - last_ >= kClickGuardMs;
}

bool ClickGuard::Accept() {
    // A refused click leaves last_ alone, so the next wait counts from the last accepted click.
    if (!WouldAccept()) return false;
    clicked_ = true;
    last_ = clock_.TickCount();
    return true;
}

namespace {

void AddPayment(Totals& t, std::string_view cashText, std::string_view cardText) {
    const std::int32_t cash = lists::CellInteger(cashText);
    const std::int32_t card = lists::CellInteger(cardText);
    // A row counts toward cash or card only when that amount is non-zero; a row with both counts
    // in both.
    if (cash != 0) ++t.cashCount, t.cashTotal += cash;
    if (card != 0) ++t.cardCount, t.cardTotal += card;
}

}  // namespace

void Totals::Add(const lists::RowStore& store, std::size_t from) {
    for (std::size_t r = from; r < store.size(); ++r)
        AddPayment(*this, store.Cell(r, kCash), store.Cell(r, kCard));
}

Totals Totals::Of(const lists::ReportList& list) {
    Totals t;
    // Every row shown (no search holds any back): the rows are read in store order, which is the order
    // they lie in memory.
    if (list.shownCount() == list.store().size()) {
        t.Add(list.store(), 0);
        return t;
    }
    for (std::size_t r = 0; r < list.shownCount(); ++r)
        AddPayment(t, list.Cell(r, kCash), list.Cell(r, kCard));
    return t;
}

std::array<std::string, 6> Totals::CounterTexts() const {
    using lists::FormatAmount;
    using lists::FormatAmount64;
    return {FormatAmount(cashCount) + " 건",
            FormatAmount64(cashTotal) + " 원",
            FormatAmount(cardCount) + " 건",
            FormatAmount64(cardTotal) + " 원",
            FormatAmount64(std::int64_t(cashCount) + cardCount) + " 건",
            FormatAmount64(cashTotal + cardTotal) + " 원"};
}

std::string StoreRowKey(const lists::RowStore& store, std::size_t storeRow) {
    std::string key;
    for (std::size_t c : {kAcceptedAt, kUser, kOrigin, kDestination}) {
        key += store.Cell(storeRow, c);
        // The \x02 after each cell keeps "A"+"BC" and "AB"+"C" from forming the same key.
        key.push_back('\x02');
    }
    return key;
}

std::string RowKey(const lists::ReportList& list, std::size_t shownRow) {
    return StoreRowKey(list.store(), list.StoreRow(shownRow));
}

}  // namespace history
