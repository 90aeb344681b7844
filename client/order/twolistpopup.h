#pragma once
// A pop-up of two lists picked together.
#include "order/pickerpopup.h"

namespace order {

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

}  // namespace order
