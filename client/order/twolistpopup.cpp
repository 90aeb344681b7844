/*
 * Builds a two-column picker on PickerPopup with both lists side by side in one row. A click in
 * the right list, or closing the popup, runs Take, which reads both lists' selections into left_
 * and right_ and accepts. The text getters then read the rows at those indexes.
 */
#include "order/twolistpopup.h"

#include <QHBoxLayout>
#include <QListWidget>

namespace order {

TwoListPopup::TwoListPopup(const QString& title, const QStringList& left, const QStringList& right,
                           int leftIndex, int rightIndex, QWidget* parent)
    : PickerPopup(title, 2, parent),
      left_(ClampedIndex(leftIndex, static_cast<int>(left.size()))),
      right_(ClampedIndex(rightIndex, static_cast<int>(right.size()))) {
    Fill(0, left, leftIndex);
    Fill(1, right, rightIndex);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 22, 3, 3);
    row->setSpacing(3);
    row->addWidget(list(0));
    row->addWidget(list(1));
    // Making the clicked row current first lets Take read it from the right list.
    connect(list(1), &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        list(1)->setCurrentItem(item);
        Take();
    });
}

void TwoListPopup::Take() {
    left_ = SelectedIndex(0);
    right_ = SelectedIndex(1);
    accept();
}

QString TwoListPopup::leftText() const {
    // A negative index gives an empty string rather than reading a row.
    return left_ >= 0 ? list(0)->item(left_)->text() : QString();
}

QString TwoListPopup::rightText() const {
    return right_ >= 0 ? list(1)->item(right_)->text() : QString();
}

}  // namespace order
