/*
 * Provides the shared frame of the small pick-from-list pop-ups. The constructor makes the title,
 * the "X" button and one or two lists; a subclass fills each list with Fill and reads the choice
 * back with SelectedIndex. There is no layout: resizeEvent places the title and the button by
 * hand, and the lists are left for the subclass to place. Esc rejects the dialog, and "X" calls
 * the subclass's OnClose. Enter is turned into the focused list's itemClicked, so a subclass
 * handles a click and Enter in one slot.
 */
#include "order/pickerpopup.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

namespace order {

// Any index outside [0, count) gives -1. For example, (2, 3) gives 2, while (3, 3) and (-5, 3)
// give -1.
int ClampedIndex(int index, int count) {
    return index >= 0 && index < count ? index : -1;
}

PickerPopup::PickerPopup(const QString& title, int lists, QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setObjectName(QStringLiteral("pickerPopup"));
    setStyleSheet(QStringLiteral("#pickerPopup { border: 1px solid #7a8ca3; background: #f4f7fb; }"));
    title_ = new QLabel(title, this);
    title_->setStyleSheet(QStringLiteral("padding-left: 4px; font-weight: bold; color: #1f3552;"));
    close_ = new QPushButton(QStringLiteral("X"), this);
    close_->setAutoDefault(false);
    close_->setAccessibleName(QStringLiteral("닫기"));
    close_->setFocusPolicy(Qt::TabFocus);
    connect(close_, &QPushButton::clicked, this, [this] { OnClose(); });
    // With two lists the accessible names tell the left list from the right one; a single list is
    // named just " 목록".
    for (int i = 0; i < lists; ++i) {
        lists_[i] = new QListWidget(this);
        lists_[i]->setAccessibleName(
            title + (lists > 1 ? (i == 0 ? QStringLiteral(" 왼쪽 목록") : QStringLiteral(" 오른쪽 목록"))
                               : QStringLiteral(" 목록")));
    }
}

void PickerPopup::Fill(int i, const QStringList& items, int selected) {
    QListWidget* l = lists_[i];
    // A Ctrl+click on the chosen item would leave the list without a choice (a reservation without an
    // hour): the item stays chosen instead.
    connect(l, &QListWidget::itemSelectionChanged, this, [l] {
        if (l->selectedItems().isEmpty() && l->currentItem()) l->currentItem()->setSelected(true);
    });
    l->addItems(items);
    const int index = ClampedIndex(selected, static_cast<int>(items.size()));
    // An in-range choice becomes the current, selected row and is scrolled to the middle. Anything
    // else clears both, so SelectedIndex reports -1.
    if (index >= 0) {
        l->setCurrentRow(index);
        l->scrollToItem(l->item(index), QAbstractItemView::PositionAtCenter);
    } else {
        l->setCurrentRow(-1);
        l->clearSelection();
    }
}

int PickerPopup::SelectedIndex(int i) const {
    const QListWidgetItem* item = lists_[i]->currentItem();
    // A current item alone is not a choice: it must also be selected. After Fill's clearSelection,
    // this returns -1 even if Qt keeps an item current.
    return item && item->isSelected() ? lists_[i]->row(item) : -1;
}

void PickerPopup::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = width();
    // The title leaves 24 px on the right for the 16-px button, which sits 4 px in from the edge.
    // At a width of 200, the title spans 0–176 and the button spans 180–196.
    title_->setGeometry(0, 0, w - 24, 20);
    close_->setGeometry(w - 20, 1, 16, 18);
}

void PickerPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Enter picks the highlighted item of the list that has the focus, as a click does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only the list holding the focus reacts, and only when it has a highlighted item. The
        // emitted signal runs the same handlers as a mouse click.
        for (QListWidget* l : lists_)
            if (l && l->hasFocus() && l->currentItem()) emit l->itemClicked(l->currentItem());
        // Enter is consumed even when no list reacted, so it never reaches QDialog's own key
        // handling.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace order
