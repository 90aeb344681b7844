/*
 * A one-list PickerPopup: the list is filled with the items and the current choice, a click
 * records the clicked row and accepts, and resizeEvent keeps the list filling the popup below its
 * title strip.
 */
#include "order/choicepopup.h"

#include <QListWidget>
#include <QResizeEvent>

namespace order {

ChoicePopup::ChoicePopup(const QString& title, const QStringList& items, int selected, const QRect& placement,
                         QWidget* parent)
    : PickerPopup(title, 1, parent), index_(ClampedIndex(selected, static_cast<int>(items.size()))) {
    Fill(0, items, selected);
    connect(list(0), &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        index_ = list(0)->row(item);
        accept();
    });
    setGeometry(placement);
}

void ChoicePopup::resizeEvent(QResizeEvent* event) {
    PickerPopup::resizeEvent(event);
    list(0)->setGeometry(3, 22, width() - 6, height() - 26);
}

}  // namespace order
