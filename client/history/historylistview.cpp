/*
 * Adds a row menu to the shared report view: a right-click or the menu key selects the row it
 * applies to, offers 주문서 인쇄, 복사 and 다시 주문, and emits the chosen action's signal with that shown
 * row.
 */
#include "history/historylistview.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace history {

HistoryListView::HistoryListView(lists::ReportList& list, lists::SortState& sort, QWidget* parent)
    : ReportView(list, sort, parent) {}

void HistoryListView::contextMenuEvent(QContextMenuEvent* event) {
    // The mouse picks the row under the pointer, the keyboard the current row; with no valid row
    // no menu opens.
    const QModelIndex at =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!at.isValid()) return;
    selectRow(at.row());
    QMenu menu(this);
    QAction* print = menu.addAction(QStringLiteral("주문서 인쇄"));
    QAction* copy = menu.addAction(QStringLiteral("복사"));
    QAction* repeat = menu.addAction(QStringLiteral("다시 주문"));
    repeat->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    // From the keyboard the menu opens at the centre of the chosen cell.
    const QPoint where = event->reason() == QContextMenuEvent::Mouse
                             ? event->globalPos()
                             : viewport()->mapToGlobal(visualRect(at).center());
    QAction* chosen = menu.exec(where);
    if (chosen == print) emit printRequested(at.row());
    if (chosen == copy) emit copyRequested(at.row());
    if (chosen == repeat) emit repeatRequested(at.row());
}

}  // namespace history
