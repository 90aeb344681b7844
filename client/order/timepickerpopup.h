#pragma once
// The reservation time: hours and minutes.
#include "order/twolistpopup.h"

namespace order {

// The reservation hour and minute; opens above the point (left edge at x, bottom edge at y).
class TimePickerPopup final : public TwoListPopup {
    Q_OBJECT
  public:
    TimePickerPopup(const QString& title, const QStringList& hours, const QStringList& minutes, int hour,
                    int minute, const QPoint& bottomLeft, QWidget* parent = nullptr);
};

}  // namespace order
