#include "history/historysearch.h"

#include <optional>
#include <unordered_map>

#include "core/asyncchannel.h"
#include "core/displaytext.h"
#include "lists/formatamount.h"
#include "protocol/services.h"

namespace history {

HistorySearch::HistorySearch(core::Services& services, lists::ReportModel& model, lists::SortState& sort,
                             platform::Clock& clock, QObject* parent)
    : QObject(parent),
      model_(model),
      sort_(sort),
      guard_(clock),
      channel_(services.OpenChannel()),
      incoming_(model.list().columnCount()) {
    // The worker waits while a reply is handed over: only the part's rows are copied then, and they are
    // taken into the list after the worker has gone on to receive the next part.
    channel_->SetReplySink([this](int type, char status, std::string_view text) {
        if (type != protocol::frametype::kHistory || status != 'S') return;
        const protocol::HistoryPart part = protocol::SplitHistoryPart(text);
        std::string_view rows;
        const std::size_t count = lists::RowListCount(part.rowList, rows);
        if (!count || full_) return;
        std::string buffer;
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
        buffer.assign(rows);
        waiting_.push_back({std::move(buffer), count});
        if (!takePosted_) {
            takePosted_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    TakeWaitingParts();
                    if (full_ && running_) StopAtLimit();
                },
                Qt::QueuedConnection);
        }
    });
    connect(channel_.get(), &core::AsyncChannel::progress, this, &HistorySearch::progress);
    connect(channel_.get(), &core::AsyncChannel::replied, this,
            [this](int type, char status, const std::string&, bool last) { OnReplied(type, status, last); });
    connect(channel_.get(), &core::AsyncChannel::failed, this,
            [this] { Fail(core::FromCp949(channel_->LastError()).trimmed()); });
    connect(channel_.get(), &core::AsyncChannel::serverMessage, this,
            [this](const std::string& text) { Fail(core::FromCp949(text).trimmed()); });
}

HistorySearch::~HistorySearch() = default;

void HistorySearch::TakeWaitingParts() {
    takePosted_ = false;
    for (WaitingPart& part : waiting_) {
        if (!full_) {
            const std::size_t before = incoming_.size();
            incoming_.AppendRows(part.rows,
                                 std::min(part.count, before < limits_.rows ? limits_.rows - before : 0));
            incomingTotals_.Add(incoming_, before);
            full_ = incoming_.size() >= limits_.rows || incoming_.MemoryBytes() >= limits_.bytes;
        }
        part.rows.clear();
        if (spare_.size() < kSpareParts) spare_.push_back(std::move(part.rows));
    }
    waiting_.clear();
}

void HistorySearch::DropIncoming() {
    full_ = false;
    incoming_.Clear();
    incomingTotals_ = Totals{};
    waiting_.clear();
    spare_.clear();
}

HistorySearch::Start HistorySearch::Search(const SessionRecord& session, const Day& from, const Day& to,
                                           bool live) {
    if (running_) {
        // The user did not start the repeat and cannot see it: a click is not lost to it, it waits.
        if (live || !live_) return Start::Running;
        if (!waitingClick_.empty()) return Start::AfterRepeat;
        if (!guard_.Accept()) return Start::TooSoon;
        waitingClick_ = HistoryRequest(session, from, to);
        return Start::AfterRepeat;
    }
    if (!live && !guard_.Accept()) return Start::TooSoon;
    return Send(HistoryRequest(session, from, to), live);
}

HistorySearch::Start HistorySearch::Send(const std::string& request, bool live) {
    DropIncoming();
    if (!channel_->Submit(protocol::packet::kHistory, request)) return Start::NotQueued;
    running_ = true;
    live_ = live;
    changes_.clear();
    if (!live_) {
        model_.Clear();
        current_ = QTime();
    }
    emit started();
    return Start::Sent;
}

void HistorySearch::SendWaitingClick() {
    if (waitingClick_.empty() || running_) return;
    const std::string request = std::move(waitingClick_);
    waitingClick_.clear();
    if (Send(request, false) == Start::NotQueued) emit notQueued();
}

void HistorySearch::OnReplied(int type, char status, bool last) {
    if (!running_) return;
    if (type != protocol::frametype::kHistory) {
        // Nothing follows a last reply, whatever its service: the search ends here, or the tab would wait
        // for it for ever. The box comes after, so that it does not open over a wait cursor.
        if (last) Fail(QStringLiteral("다른 서비스의 응답을 받았습니다."));
        emit unknownMessage();
        return;
    }
    (void)status;  // a part that is not a success brings no rows and, being the last, ends the search
    if (!last) return;
    TakeWaitingParts();
    Complete();
}

void HistorySearch::StopAtLimit() {
    channel_->Abandon();
    Complete();
}

void HistorySearch::Complete() {
    const bool cut = full_;

    // The old states, to tell a live view which orders moved on. Two rows that look the same cannot be
    // told apart: no change is reported for them.
    std::unordered_map<std::string, std::optional<std::string>> before;
    const lists::ReportList& list = model_.list();
    // Every row, shown or held back by the search box: an order that moved on is told either way.
    const lists::RowStore& store = list.store();
    if (live_)
        for (std::size_t r = 0; r < store.size(); ++r) {
            auto [it, fresh] =
                before.emplace(StoreRowKey(store, r), std::string(store.Cell(r, history_field::kState)));
            if (!fresh) it->second.reset();
        }

    emit aboutToReplace();
    model_.ReplaceRows(std::move(incoming_), sort_);
    incoming_ = lists::RowStore(list.columnCount());
    // The sums gathered part by part are those of every row, whatever the search box holds back.
    totals_ = incomingTotals_;
    DropIncoming();
    if (live_) {
        std::unordered_map<std::string, int> seen;
        for (std::size_t r = 0; r < store.size(); ++r) ++seen[StoreRowKey(store, r)];
        for (std::size_t r = 0; r < store.size(); ++r) {
            const std::string key = StoreRowKey(store, r);
            auto it = before.find(key);
            const std::string_view state = store.Cell(r, history_field::kState);
            if (it != before.end() && it->second && *it->second != state && seen[key] == 1)
                changes_.push_back({r, key, *it->second, std::string(state)});
        }
    }
    status_.clear();
    if (cut)
        status_ =
            QStringLiteral("조회 결과가 너무 많아 처음 %1건만 표시합니다. 기간을 줄여 다시 조회해 주세요.")
                .arg(QString::fromStdString(lists::FormatAmount64(static_cast<std::int64_t>(store.size()))));
    current_ = timeNow();
    running_ = false;
    emit finished(true);
    SendWaitingClick();
}

void HistorySearch::Fail(const QString& reason) {
    if (!running_) return;
    DropIncoming();
    const QString why = reason.isEmpty() ? QStringLiteral("알 수 없는 오류") : reason;
    if (live_) {
        // A repeat the user did not ask for takes nothing away: the rows and counters stay as the last
        // search left them, and the line says how old they are.
        status_ = QStringLiteral("자동 조회하지 못했습니다: ") + why;
        if (current_.isValid())
            status_ +=
                QStringLiteral(" (목록은 %1 기준입니다)").arg(current_.toString(QStringLiteral("hh:mm:ss")));
    } else {
        // Whatever came before the failure is not the answer to this search.
        model_.Clear();
        totals_ = Totals{};
        status_ = QStringLiteral("조회하지 못했습니다: ") + why;
    }
    running_ = false;
    emit finished(false);
    SendWaitingClick();
}

}  // namespace history
