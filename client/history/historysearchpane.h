#pragma once
// The search pane along the bottom of the history tab: the 현금, 카드 and 합계 counters, the period,
// "엑 셀" and "조 회", the line that says how the last search went, and the box that searches the rows.
#include <QString>
#include <QWidget>
#include <array>
#include <string>

#include "history/historylist.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace history {

class HistorySearchPane final : public QWidget {
    Q_OBJECT
  public:
    explicit HistorySearchPane(QWidget* parent = nullptr);

    void SetCounters(const Totals& totals);
    void SetCounterTexts(const std::array<std::string, 6>& texts);
    void SetStatus(const QString& text, bool failure = false);
    Day From() const;
    Day To() const;
    void SetPeriod(const Day& from, const Day& to);
    // The period menu's last choice, offered first the next time.
    int lastPeriod() const { return lastPeriod_; }
    void OpenPeriodMenu();
    void ChoosePeriod(int item, std::time_t now);

    QLabel* counter(int i) const { return counters_[static_cast<std::size_t>(i)]; }
    QLabel* statusLabel() const { return status_; }
    QCheckBox* liveBox() const { return live_; }
    QDateEdit* fromEdit() const { return from_; }
    QDateEdit* toEdit() const { return to_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* periodButton() const { return period_; }
    QPushButton* repeatButton() const { return repeat_; }
    // The search box over the loaded rows.
    QLineEdit* findEdit() const { return find_; }

  signals:
    // Esc emptied the search box.
    void findCleared();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowCounter(std::size_t i, const QString& text);

    std::array<QLabel*, 6> counters_{};
    std::array<QString, 6> captions_;
    QDateEdit* from_;
    QDateEdit* to_;
    QPushButton* period_;
    QPushButton* export_;
    QPushButton* search_;
    QCheckBox* live_;
    QPushButton* repeat_;
    QLabel* status_;
    QLineEdit* find_;
    int lastPeriod_ = 0;
};

}  // namespace history
