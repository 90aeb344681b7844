#pragma once
// Small frameless pop-ups that pick from short lists next to the mouse pointer: one list (ChoicePopup) or
// two (TimePickerPopup for the reservation time, CargoOptionsPopup for the cargo-truck options). A title
// across the top, "X" at the top right; Esc cancels.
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

// One list; closes with OK as soon as an item is chosen, "X" cancels. Placed on the given rectangle.
class ChoicePopup final : public PickerPopup {
    Q_OBJECT
  public:
    ChoicePopup(const QString& title, const QStringList& items, int selected, const QRect& placement,
                QWidget* parent = nullptr);
    int selectedIndex() const { return index_; }

  protected:
    void OnClose() override { reject(); }
    void resizeEvent(QResizeEvent* event) override;

  private:
    int index_;
};

// Two lists: the left one only moves its highlight; choosing in the right one, or "X", closes with OK
// and takes both.
class TwoListPopup : public PickerPopup {
    Q_OBJECT
  public:
    int leftIndex() const { return left_; }
    int rightIndex() const { return right_; }
    QString leftText() const;
    QString rightText() const;
    void Take();

  protected:
    TwoListPopup(const QString& title, const QStringList& left, const QStringList& right, int leftIndex,
                 int rightIndex, QWidget* parent);
    void OnClose() override { Take(); }

  private:
    int left_;
    int right_;
};

// The reservation hour and minute; opens above the point (left edge at x, bottom edge at y).
class TimePickerPopup final : public TwoListPopup {
    Q_OBJECT
  public:
    TimePickerPopup(const QString& title, const QStringList& hours, const QStringList& minutes, int hour,
                    int minute, const QPoint& bottomLeft, QWidget* parent = nullptr);
};

// The cargo-truck options; its top-left corner at the point.
class CargoOptionsPopup final : public TwoListPopup {
    Q_OBJECT
  public:
    CargoOptionsPopup(const QString& title, const QStringList& left, const QStringList& right, int leftIndex,
                      int rightIndex, const QPoint& topLeft, QWidget* parent = nullptr);
};

}  // namespace order
