#pragma once
// The history list: the shared list view plus a row menu with "주문서 인쇄" and "복사".
#include "lists/reportview.h"

namespace history {

class HistoryListView final : public lists::ReportView {
    Q_OBJECT
  public:
    HistoryListView(lists::ReportList& list, lists::SortState& sort, QWidget* parent = nullptr);

  signals:
    void printRequested(int shownRow);
    void copyRequested(int shownRow);
    void repeatRequested(int shownRow);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace history
