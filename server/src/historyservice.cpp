#include "historyservice.h"

#include <ctime>

#include "protocol/fields.h"
#include "protocol/rowlist.h"
#include "requestfields.h"
#include "texts.h"

namespace server {
namespace {

std::optional<std::int64_t> DayStart(std::string_view yymmdd) {
    if (yymmdd.size() != 6) return std::nullopt;
    for (char c : yymmdd)
        if (c < '0' || c > '9') return std::nullopt;
    auto two = [&](std::size_t i) { return (yymmdd[i] - '0') * 10 + (yymmdd[i + 1] - '0'); };
    std::tm tm{};
    tm.tm_year = 100 + two(0);
    tm.tm_mon = two(2) - 1;
    tm.tm_mday = two(4);
    tm.tm_hour = 12;  // noon: a day without a midnight (DST switch) still has a noon
    tm.tm_isdst = -1;
    std::tm check = tm;
    if (std::mktime(&check) == -1 || check.tm_mon != tm.tm_mon || check.tm_mday != tm.tm_mday)
        return std::nullopt;
    check.tm_hour = check.tm_min = check.tm_sec = 0;
    check.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&check));
}

std::optional<std::int64_t> NextDayStart(std::int64_t dayStart) {
    std::time_t t = static_cast<std::time_t>(dayStart);
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_mday += 1;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> DayRange(std::string_view start, std::string_view end) {
    auto a = DayStart(start);
    auto b = DayStart(end);
    if (!a || !b) return std::nullopt;
    if (*a > *b) std::swap(a, b);
    return std::pair{*a, *NextDayStart(*b) - 1};
}

void HistoryService::Search(const Session& session, std::string_view body, const ReplySink& sink) {
    auto req = ParseRequest(body, 5);
    if (req.refusal) {
        sink(*req.refusal);
        return;
    }
    if (auto refusal = CheckOwner(session, req.fields, 3)) {
        sink(*refusal);
        return;
    }
    auto range = DayRange(req.fields[3], req.fields[4]);
    if (!range) {
        sink(Reply::Refused(text::kDatesInvalid));
        return;
    }

    // A full part is held back until the next row shows that another part follows, so that the last
    // part is always the one flagged "E" (and an exact multiple of partRows sends no empty part).
    std::size_t partNo = 0;
    std::string rows;
    std::size_t rowCount = 0;
    std::optional<std::string> held;
    bool peerGone = false;
    auto frame = [&](std::string_view flag) {
        std::string list = std::to_string(rowCount);
        list.push_back(protocol::kFieldSep);
        list += rows;
        rows.clear();
        rowCount = 0;
        return protocol::BuildHistoryPart(++partNo, flag, list);
    };
    book_.History(session.customerId, range->first, range->second, [&](const HistoryView& r) {
        if (held) {
            if (!sink(Reply::Success(std::move(*held)))) {
                peerGone = true;
                return false;
            }
            held.reset();
        }
        // Each text goes from the query's row straight into the part.
        for (std::size_t i = 0; i < kHistoryColumns; ++i) {
            if (i) rows.push_back(protocol::kRowFieldSep);
            AppendWireField(rows, r[i]);
        }
        rows.push_back(protocol::kFieldSep);
        if (++rowCount == partRows_) held = frame(protocol::kMorePartsFlag);
        return true;
    });
    if (peerGone) return;
    if (held) {
        // The held part turned out to be the last one: re-flag it.
        std::string& h = *held;
        h[h.find(protocol::kFieldSep) + 1] = protocol::kLastPartFlag[0];
        sink(Reply::Success(std::move(h)));
        return;
    }
    sink(Reply::Success(frame(protocol::kLastPartFlag)));
}

}  // namespace server
