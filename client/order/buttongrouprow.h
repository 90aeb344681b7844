#pragma once
// One row of the order form: a caption and six toggle buttons, of which exactly one shows pressed. A
// table with more than six entries gets a seventh button "…" that offers the rest in a menu; the entry
// chosen there shows on that button.
// The row is one Tab stop, as a group of radio buttons is: Tab enters it at the pressed button and leaves
// it at the next control; the arrow keys move the choice through every entry (the ones past the sixth on
// "…") and wrap around. Space presses the focused button as a click does.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

namespace order {

class ButtonGroupRow final : public QWidget {
    Q_OBJECT
  public:
    ButtonGroupRow(const QString& caption, QWidget* parent = nullptr);

    // Button i gets name i; buttons past the names are hidden.
    void SetNames(const QStringList& names);
    // Shows entry `index` pressed (and no other).
    void Select(int index);
    int selected() const { return selected_; }

    QPushButton* button(int i) const { return buttons_[static_cast<std::size_t>(i)]; }
    QPushButton* moreButton() const { return more_; }
    QLabel* captionLabel() const { return caption_; }

    // Opens the menu of the entries past the sixth; returns the chosen index or -1.
    int ChooseFromMore();

  signals:
    // The user pressed entry `index` (a button, or an entry of the "…" menu).
    void pressed(int index);
    // The user moved the choice to entry `index` with an arrow key.
    void moved(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Steps the choice by `step` entries, wrapping, and puts the focus on the button that shows it.
    void Move(int step);
    // The button that shows entry `index`; nullptr when none does.
    QPushButton* ButtonOf(int index) const;
    // Only the button that shows the choice (else the first) is reached with Tab.
    void KeepOneTabStop();

    QLabel* caption_;
    std::vector<QPushButton*> buttons_;
    QPushButton* more_;
    QStringList names_;
    int selected_ = 0;
};

}  // namespace order
