#pragma once
// The view every list window uses: fixed row height (a million rows cost no measuring), grid lines,
// whole-row selection, sorting by a click on a header, a header menu that hides and shows columns, and
// the column layout restored once when the window opens and saved when it closes.
#include <QTableView>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lists/columnlayout.h"
#include "lists/reportlist.h"
#include "lists/reportmodel.h"

class QMenu;

namespace lists {

class ReportView : public QTableView {
    Q_OBJECT
  public:
    // The list and the sort state belong to the window; both must outlive the control.
    ReportView(ReportList& list, SortState& sort, QWidget* parent = nullptr);

    ReportList& list() const { return list_; }
    ReportModel* reportModel() const { return model_; }

    // The saved layout of this window, when there is a usable one; else the columns stay as the table
    // defines them. The sort state comes back with it.
    void RestoreLayout(const std::string& iniPath, const std::string& section);
    bool SaveLayout(const std::string& iniPath, const std::string& section) const;
    ColumnLayout CurrentLayout() const;
    void ApplyLayout(const ColumnLayout& layout);

    // Recomputes the shown rows from the list's rows, filter and the sort state, and shows them.
    void Rebuild();
    // Empties the list.
    void Clear();

    // The shown columns (item indexes) in the order the user sees them.
    std::vector<std::size_t> VisibleColumnsInViewOrder() const;

    // The header menu: one checkable entry per column in item order; the last shown column cannot be
    // hidden. Returned for the tests; the header opens it on a right click.
    std::unique_ptr<QMenu> BuildHeaderMenu();
    void SetColumnShown(std::size_t column, bool shown);

    // The least width of a column: for a date or time column what its longest text takes in the font in
    // use (or its table width, when that is more); 0 for the other columns.
    int LeastWidth(std::size_t column) const;

  signals:
    // A row was clicked, or double-clicked / Enter pressed on it (shown row numbers).
    void rowClicked(int row);
    void rowActivated(int row);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void SortByColumn(int column);
    void ShowSortMarker();
    void ApplyRowHeight();
    // Date and time columns narrower than their least width are widened to it.
    void WidenTimeColumns();

    ReportList& list_;
    SortState& sort_;
    ReportModel* model_;
    std::map<std::size_t, int> hiddenWidths_;  // widths of hidden columns, for when they come back
};

}  // namespace lists
