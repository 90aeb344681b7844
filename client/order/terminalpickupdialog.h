#pragma once
// "터미널 픽업 정보": eight values for goods collected at a terminal, handed back as one text.
#include <QDialog>
#include <array>
#include <string>

#include "core/messageboxes.h"

class QDateEdit;
class QLineEdit;

namespace order {

class TerminalPickupDialog final : public QDialog {
    Q_OBJECT
  public:
    // Empty edits and today's date at every opening; the bottom-right corner at the point.
    TerminalPickupDialog(core::MessageBoxes& boxes, const QPoint& bottomRight, QWidget* parent = nullptr);

    // "확인": the first missing value is told; else the text is built and the dialog ends with OK.
    void OnOK();
    const std::string& text() const { return text_; }

    QLineEdit* edit(int i) const { return edits_[static_cast<std::size_t>(i)]; }
    QDateEdit* dateEdit() const { return date_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    core::MessageBoxes& boxes_;
    // 운송차편, 물표번호, 출발지역, 출발시간, 도착시간, 보낸사람, 받는사람
    std::array<QLineEdit*, 7> edits_{};
    QDateEdit* date_;
    std::string text_;
};

}  // namespace order
