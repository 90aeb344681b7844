#pragma once
// The update window: a caption, a counter, a status line and two progress bars over the update worker.
// Enter does nothing; Escape asks the worker to stop before its next file, and the window closes when
// the worker says it has ended.
#include <QDialog>

#include <atomic>
#include <thread>

#include "updateview.h"
#include "updateworker.h"

class QLabel;
class QProgressBar;

namespace updater {

class UpdateWindow final : public QDialog, private UpdateView {
    Q_OBJECT
  public:
    UpdateWindow(UpdateCheck& app, UpdateLog& log, Sleeper& sleeper, MessageBoxes& boxes,
                 QWidget* parent = nullptr);
    ~UpdateWindow() override;

    void SetVersionFileName(std::string name) { versionFileName_ = std::move(name); }
    void SetBaseUrl(std::string url) { baseUrl_ = std::move(url); }
    bool CancelRequested() const { return cancel_.load() == 1; }

    QString CounterText() const;
    QString StatusText() const;

    void accept() override {}
    void reject() override { cancel_.store(1); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowTexts(const std::string& counter, const std::string& status) override;
    void SetOverallPosition(std::int64_t position) override;
    void SetFileRange(std::int64_t maximum) override;
    void SetFilePosition(std::int64_t position) override;
    void Close() override;
    void PostProgress();
    void ApplyProgress();
    void Finish();

    UpdateCheck& app_;
    UpdateLog& log_;
    Sleeper& sleeper_;
    MessageBoxes& boxes_;
    std::string versionFileName_;
    std::string baseUrl_;
    std::atomic<int> cancel_{0};
    std::atomic<std::int64_t> overall_{0};
    std::atomic<std::int64_t> fileMax_{0};
    std::atomic<std::int64_t> file_{0};
    std::atomic<bool> progressPosted_{false};
    QLabel* caption_;
    QLabel* counter_;
    QLabel* status_;
    QProgressBar* overallBar_;
    QProgressBar* fileBar_;
    QString counterText_;
    QString statusText_;
    std::thread worker_;
};

}  // namespace updater
