#pragma once
// One history search at a time through the library's worker: the parts of the reply are gathered as
// they come (while the worker already receives the next one), with their sums; the list takes them all
// at the last part and is sorted once. A failed search leaves an empty list, zero counters and a status text.
// A repeated search (the live view) keeps the old rows shown until the new ones are complete and tells
// which orders changed their state; when it fails, the old rows and counters stay, with the time they
// were current. A click that comes while a repeat runs waits for it and runs right after.
#include <QObject>
#include <QString>
#include <QTime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/services.h"
#include "history/historylist.h"
#include "lists/reportmodel.h"
#include "lists/rowstore.h"

namespace core {
class AsyncChannel;
}

namespace history {

struct StateChange {
    std::size_t storeRow;  // the row in the new list
    std::string key;       // the order's RowKey
    std::string oldState;  // CP949
    std::string newState;
};

// How much of one history the tab takes before it stops the reply. A million rows is far more than anyone
// reads through or exports in one go, and at the few hundred bytes of a row it stays around half a gigabyte;
// the byte cap holds unusually long rows to about the same, well within a desktop's memory.
struct HistoryLimits {
    std::size_t rows = 1'000'000;
    std::size_t bytes = std::size_t{512} << 20;
};

class HistorySearch final : public QObject {
    Q_OBJECT
  public:
    HistorySearch(core::Services& services, lists::ReportModel& model, lists::SortState& sort,
                  platform::Clock& clock, QObject* parent = nullptr);
    ~HistorySearch() override;

    enum class Start { Sent, TooSoon, Running, NotQueued, AfterRepeat };
    // A click on "조 회" (guarded against double clicks) or a repeat of the live view (`live`: the rows
    // stay shown until the new ones are in, and changed states are reported). A click while a repeat runs
    // is kept (AfterRepeat) and sent as soon as the repeat has ended.
    Start Search(const SessionRecord& session, const Day& from, const Day& to, bool live = false);

    bool Running() const { return running_; }
    bool live() const { return live_; }
    const Totals& totals() const { return totals_; }
    // Empty after a search that went well; else why it did not, or that its list was cut short.
    const QString& status() const { return status_; }
    const std::vector<StateChange>& changes() const { return changes_; }
    ClickGuard& guard() { return guard_; }
    bool ClickWaiting() const { return !waitingClick_.empty(); }
    void SetLimits(const HistoryLimits& limits) { limits_ = limits; }
    // The wall-clock time of day, for the time the list was last current.
    std::function<QTime()> timeNow = [] { return QTime::currentTime(); };

  signals:
    // The search went to the worker; a click search has emptied the list.
    void started();
    void progress(int percent);
    // The new rows are about to take the old ones' place (the view may note its selection and scroll).
    void aboutToReplace();
    // The search ended, well or not: the list, the totals and the status are up to date.
    void finished(bool ok);
    // A reply for another service arrived.
    void unknownMessage();
    // A click kept while a repeat ran could not be handed to the library when its turn came.
    void notQueued();

  private:
    void OnReplied(int type, char status, bool last);
    // Takes the parts copied from the replies into the incoming rows and their sums, up to the limits.
    void TakeWaitingParts();
    // The reply goes on past the limits: it is cut off and the rows so far are shown.
    void StopAtLimit();
    // The incoming rows become the list.
    void Complete();
    void DropIncoming();

    struct WaitingPart {
        std::string rows;  // the part's rows (CP949), without the count in front
        std::size_t count;
    };
    // Buffers of parts already taken, kept for the next ones so that a long history is not copied
    // into fresh memory part after part.
    static constexpr std::size_t kSpareParts = 2;
    void Fail(const QString& reason);
    Start Send(const std::string& request, bool live);
    // After a repeat: the click that waited for it.
    void SendWaitingClick();

    lists::ReportModel& model_;
    lists::SortState& sort_;
    ClickGuard guard_;
    std::unique_ptr<core::AsyncChannel> channel_;
    lists::RowStore incoming_;
    Totals incomingTotals_;
    std::vector<WaitingPart> waiting_;
    std::vector<std::string> spare_;
    bool takePosted_ = false;
    bool running_ = false;
    bool live_ = false;
    Totals totals_;
    QString status_;
    std::vector<StateChange> changes_;
    HistoryLimits limits_;
    bool full_ = false;         // the incoming rows reached a limit
    QTime current_;             // when the list last came whole from the server
    std::string waitingClick_;  // the request of a click made while a repeat ran
};

}  // namespace history
