#pragma once
// The update notes, with the one button that starts the update. The notes cannot be edited or scrolled
// with the keyboard; Escape anywhere ends the updater without an update.
#include <QDialog>

#include <functional>

#include "history.h"
#include "messageboxes.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace updater {

class UpdateNotesDialog final : public QDialog {
    Q_OBJECT
  public:
    // runUpdate opens the update window and tells whether it ended with OK.
    UpdateNotesDialog(const HistoryText& history, MessageBoxes& boxes, std::function<bool()> runUpdate,
                      QWidget* parent = nullptr);

    QString TitleText() const;
    QString BodyText() const;
    QPlainTextEdit* TextControl() const { return text_; }
    QPushButton* UpdateButton() const { return ok_; }

    void accept() override;
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    MessageBoxes& boxes_;
    std::function<bool()> runUpdate_;
    QLabel* title_;
    QPlainTextEdit* text_;
    QPushButton* ok_;
};

}  // namespace updater
