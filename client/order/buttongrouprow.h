#pragma once
// One row of the order form: a caption and six toggle buttons, of which exactly one shows pressed. A
// table with more than six entries gets a seventh button "…" that offers the rest in a menu; the entry
// chosen there shows on that button.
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

  private:
    QLabel* caption_;
    std::vector<QPushButton*> buttons_;
    QPushButton* more_;
    QStringList names_;
    int selected_ = 0;
};

}  // namespace order
