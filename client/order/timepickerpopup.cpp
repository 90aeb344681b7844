/*
 * Places the two-list hour and minute popup as a 130 by 190 box whose bottom-left corner is the
 * given point.
 */
#include "order/timepickerpopup.h"

namespace order {

TimePickerPopup::TimePickerPopup(const QString& title, const QStringList& hours, const QStringList& minutes,
                                 int hour, int minute, const QPoint& bottomLeft, QWidget* parent)
    : TwoListPopup(title, hours, minutes, hour, minute, parent) {
    const QSize size(130, 190);
    // The top is lifted by the height, so bottomLeft (40, 500) gives a box from y 310 down to y
    // 500.
    setGeometry(QRect(QPoint(bottomLeft.x(), bottomLeft.y() - size.height()), size));
}

}  // namespace order
