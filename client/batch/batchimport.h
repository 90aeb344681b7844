#pragma once
// 일괄 접수 without a window: reads a file of orders, checks every row and finds its places before
// anything is sent, then sends the ready rows one at a time. The requests run on a thread of the
// connection, so that the window stays responsive and a cancel stops between two rows. What was sent is
// logged beside the file (ResultLog): an accepted row, or one whose answer was lost, is never sent again.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "batch/batchcolumns.h"
#include "batch/batchrow.h"
#include "batch/ordersheet.h"
#include "batch/resultlog.h"
#include "core/basicdata.h"
#include "zelvorin_net.h"

namespace core {
class Services;
struct ServiceReply;
}  // namespace core

namespace batch {

class BatchImport final : public QObject {
    Q_OBJECT
  public:
    enum class Phase { Empty, Searching, Checked, Sending };

    BatchImport(core::Services& services, const SessionRecord& session, const core::BasicData& tables,
                QObject* parent = nullptr);
    ~BatchImport() override;

    // Reads and checks the file, then starts the place searches. False, with error() for the user, when
    // the file cannot be read or lacks a required column; the rows shown before stay then.
    bool Open(const std::string& path, std::time_t now = std::time(nullptr));
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    const ColumnMap& columns() const { return columns_; }
    const std::vector<std::string>& headers() const { return sheet_.headers; }
    const std::vector<BatchRow>& rows() const { return rows_; }
    Phase phase() const { return phase_; }
    std::size_t Count(RowState state) const;
    std::size_t SendableCount() const;
    std::size_t ExcludedCount() const;

    void SetExcluded(std::size_t row, bool excluded);
    void ChoosePlace(std::size_t row, bool origin, const order::PoiRecord& place);

    // Sends the ready rows that are not excluded, one at a time. False when there is nothing to send or
    // the rows are still being checked or sent.
    bool StartSending();
    // Stops after the row under way.
    void Cancel();
    bool cancelling() const { return cancelling_; }

    // The file's columns (as read, without an earlier 결과 and 사유) plus 결과 and 사유, in the encoding
    // the file came in (CP949 for an .xlsx).
    bool SaveResults(const std::string& path) const;
    // The headers of every column, CP949, for the user to fill in.
    static bool SaveTemplate(const std::string& path);
    static std::string LogPathOf(const std::string& path) { return path + ResultLog::kSuffix; }

  signals:
    void rowsChanged();
    void phaseChanged();
    // Rows sent (sending) or searches done (checking) of total, and the rate since that began.
    void progress(int done, int total, double perSecond, bool sending);
    // Sending ended before the last row for a reason the user must read (Korean).
    void stopped(const QString& why);

  private:
    struct Search {
        std::string text;                                // CP949
        std::vector<std::pair<std::size_t, bool>> rows;  // row index, origin
    };
    // What the sending run's thread reads: shared, so that it outlives a window closed meanwhile.
    struct SendShared {
        std::atomic<bool> cancel{false};
        std::atomic<bool> logFailed{false};
        std::shared_ptr<ResultLog> log;
        std::vector<std::pair<std::string, int>> rows;  // key and row number of each request
    };
    void SetPhase(Phase phase);
    void OnSearchAnswer(std::size_t index, const core::ServiceReply& reply);
    void OnSearchFailed();
    void OnOrderAnswer(std::size_t index, const core::ServiceReply& reply);
    void OnSendingFinished();
    void EmitProgress();

    core::Services& services_;
    const SessionRecord& session_;
    const core::BasicData& tables_;
    std::shared_ptr<ResultLog> log_;
    std::string path_;
    std::string error_;
    OrderSheet sheet_;
    ColumnMap columns_;
    std::vector<BatchRow> rows_;
    Phase phase_ = Phase::Empty;

    std::vector<Search> searches_;
    std::size_t searchesDone_ = 0;

    std::vector<std::size_t> toSend_;  // the rows of the sending run, in the order of its requests
    std::shared_ptr<SendShared> shared_;
    QString stopReason_;
    int sendTotal_ = 0;
    int sent_ = 0;
    bool cancelling_ = false;
    QElapsedTimer clock_;
};

}  // namespace batch
