#include "historyservice.h"

#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/fields.h"
#include "protocol/rowlist.h"
#include "requestfields.h"
#include "texts.h"
#include "wiretext.h"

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

// The texts of up to a part's rows as the query gave them (UTF-8), held until they are written.
class RowTexts {
  public:
    void Add(const HistoryView& r) {
        for (std::string_view field : r) {
            text_.append(field);
            ends_.push_back(text_.size());
        }
        ++rows_;
    }
    std::size_t rows() const { return rows_; }
    // At least the bytes AppendWire adds: CP949 never takes more bytes than UTF-8.
    std::size_t WireBound() const { return text_.size() + ends_.size(); }
    // Empties, keeping the room for the next part.
    void Clear() {
        text_.clear();
        ends_.clear();
        rows_ = 0;
    }
    // Appends the rows in the wire form of a row list's rows.
    void AppendWire(std::string& out) const {
        std::size_t field = 0, begin = 0;
        for (std::size_t row = 0; row < rows_; ++row) {
            for (std::size_t i = 0; i < kHistoryColumns; ++i, ++field) {
                if (i) out.push_back(protocol::kRowFieldSep);
                AppendWireField(out, std::string_view(text_).substr(begin, ends_[field] - begin));
                begin = ends_[field];
            }
            out.push_back(protocol::kFieldSep);
        }
    }

  private:
    std::string text_;
    std::vector<std::size_t> ends_;
    std::size_t rows_ = 0;
};

// Writes the parts: a full part is held back until the next one shows that more follow, so that the
// last part is always the one flagged "E" (and an exact multiple of the part size sends no empty part).
// Parts may be queued from one thread and sent from another.
class PartWriter {
  public:
    explicit PartWriter(const ReplySink& sink) : sink_(sink) {}

    // Writes the last rows (fewer than a part, perhaps none) and ends the history.
    void Last(const RowTexts& rows) {
        if (gone_) return;
        if (held_ && rows.rows() == 0) {
            std::string& h = *held_;
            h[h.find(protocol::kFieldSep) + 1] = protocol::kLastPartFlag[0];
            Send(std::move(h));
            held_.reset();
            return;
        }
        Full(rows, protocol::kLastPartFlag);
    }

    // From the reading thread: false once the peer is gone (the query then stops).
    bool Queue(RowTexts&& rows) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return queue_.size() < kQueued || stopped_; });
        if (stopped_) return false;
        queue_.push_back({std::move(rows), false});
        ready_.notify_one();
        return true;
    }
    void QueueLast(RowTexts&& rows) {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(rows), true});
        ready_.notify_one();
    }
    // An emptied batch of a part already sent, or a new one.
    RowTexts Spare() {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) return {};
        RowTexts rows = std::move(spare_.back());
        spare_.pop_back();
        return rows;
    }
    // Ends the sending thread once what is queued is out (or at once after a failure).
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_one();
    }
    // The sending thread's loop.
    void SendQueued() {
        for (;;) {
            Queued next;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
                if (queue_.empty()) return;
                next = std::move(queue_.front());
                queue_.pop_front();
                room_.notify_one();
            }
            try {
                if (next.last)
                    Last(next.rows);
                else
                    Full(next.rows, protocol::kMorePartsFlag);
            } catch (...) {
                error_ = std::current_exception();
                gone_ = true;
            }
            if (gone_) {
                std::lock_guard lock(mutex_);
                stopped_ = true;
                queue_.clear();
                room_.notify_one();
                return;
            }
            next.rows.Clear();
            std::lock_guard lock(mutex_);
            if (spare_.size() < kQueued) spare_.push_back(std::move(next.rows));
        }
    }
    void Rethrow() {
        if (error_) std::rethrow_exception(error_);
    }

  private:
    struct Queued {
        RowTexts rows;
        bool last = false;
    };
    static constexpr std::size_t kQueued = 4;

    void Full(const RowTexts& rows, std::string_view flag) {
        if (held_) {
            Send(std::move(*held_));
            held_.reset();
            if (gone_) return;
        }
        // The part's head, then its row list written in place after it.
        std::string part = protocol::BuildHistoryPart(++partNo_, flag, {});
        part.reserve(part.size() + 24 + rows.WireBound());
        part += std::to_string(rows.rows());
        part.push_back(protocol::kFieldSep);
        rows.AppendWire(part);
        if (flag == protocol::kLastPartFlag)
            Send(std::move(part));
        else
            held_ = std::move(part);
    }
    void Send(std::string part) {
        if (!sink_(Reply::Success(std::move(part)))) gone_ = true;
    }

    const ReplySink& sink_;
    std::size_t partNo_ = 0;
    std::optional<std::string> held_;
    bool gone_ = false;
    std::exception_ptr error_;

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Queued> queue_;
    std::vector<RowTexts> spare_;
    bool closed_ = false;
    bool stopped_ = false;
};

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

    // Rows go out in parts as the query yields them. A long history is read and written at once: this
    // thread steps the query and hands each full part's texts over, a second thread converts them to
    // the wire and sends them, in order. A history of one part never starts that thread.
    PartWriter writer(sink);
    std::optional<std::thread> sender;
    auto stopSender = [&] {
        if (!sender) return;
        writer.Close();
        sender->join();
        sender.reset();
    };
    RowTexts batch;
    try {
        book_.History(session.customerId, range->first, range->second, [&](const HistoryView& r) {
            batch.Add(r);
            if (batch.rows() < partRows_) return true;
            if (!sender) sender.emplace([&writer] { writer.SendQueued(); });
            return writer.Queue(std::exchange(batch, writer.Spare()));
        });
    } catch (...) {
        stopSender();
        throw;
    }
    if (!sender) {
        writer.Last(batch);
        return;
    }
    writer.QueueLast(std::move(batch));
    stopSender();
    writer.Rethrow();
}

}  // namespace server
