/*
 * A TwoListPopup of fixed size 190×170, placed with its top-left corner at the given point; the
 * lists and their chosen indices go straight to the base.
 */
#include "order/cargooptionspopup.h"

namespace order {

CargoOptionsPopup::CargoOptionsPopup(const QString& title, const QStringList& left, const QStringList& right,
                                     int leftIndex, int rightIndex, const QPoint& topLeft, QWidget* parent)
    : TwoListPopup(title, left, right, leftIndex, rightIndex, parent) {
    setGeometry(QRect(topLeft, QSize(190, 170)));
}

}  // namespace order
