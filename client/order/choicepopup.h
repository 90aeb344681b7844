#pragma once
// One list to pick from (the period menu, the entries past a choice row's sixth).
#include "order/pickerpopup.h"

namespace order {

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

}  // namespace order
