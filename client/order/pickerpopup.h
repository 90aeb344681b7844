#pragma once
// The base of the small frameless pop-ups that pick from short lists next to the mouse pointer
// (ChoicePopup, TimePickerPopup, CargoOptionsPopup): a title across the top, "X" at the top right, one or
// two lists; Esc cancels.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace order {

// The index a list shows selected: the given one when it is inside the list, else none (-1).
int ClampedIndex(int index, int count);

class PickerPopup : public QDialog {
    Q_OBJECT
  public:
    QListWidget* list(int i) const { return lists_[i]; }
    QPushButton* closeButton() const { return close_; }
    QLabel* titleLabel() const { return title_; }

  protected:
    PickerPopup(const QString& title, int lists, QWidget* parent);
    void Fill(int i, const QStringList& items, int selected);
    int SelectedIndex(int i) const;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Called for "X".
    virtual void OnClose() = 0;

  private:
    QLabel* title_;
    QPushButton* close_;
    QListWidget* lists_[2] = {nullptr, nullptr};
};

}  // namespace order
