#pragma once
// The Qt face of a list object: a table model over its shown rows that converts a cell from CP949 only
// when the view asks for it.
#include <QAbstractTableModel>
#include <QFont>
#include <functional>

#include "lists/reportlist.h"

namespace lists {

class ReportModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    ReportModel(ReportList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    ReportList& list() const { return list_; }
    // The font of the view; emphasised cells take its bold form.
    void SetFont(const QFont& font);
    // Recomputes the shown rows and tells the views.
    void Rebuild(const SortState& sort);
    // Empties the list and tells the views.
    void Clear();
    // Puts other rows in place of the list's and shows them sorted.
    void ReplaceRows(RowStore&& rows, const SortState& sort);
    // Rows drawn marked (a store row number in, true out); the views are told to redraw.
    void SetMarker(std::function<bool(std::size_t storeRow)> marked);
    static constexpr std::uint32_t kMarkRgb = 0xFFF0A8;

  private:
    ReportList& list_;
    QFont bold_;
    std::function<bool(std::size_t)> marked_;
};

}  // namespace lists
