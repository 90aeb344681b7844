#pragma once
// The cargo-truck options: tonnage and body.
#include "order/twolistpopup.h"

namespace order {

// The cargo-truck options; its top-left corner at the point.
class CargoOptionsPopup final : public TwoListPopup {
    Q_OBJECT
  public:
    CargoOptionsPopup(const QString& title, const QStringList& left, const QStringList& right, int leftIndex,
                      int rightIndex, const QPoint& topLeft, QWidget* parent = nullptr);
};

}  // namespace order
