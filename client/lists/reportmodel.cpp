/*
 * Serves a ReportList's shown rows to Qt views as a flat table. Each cell's text is converted from
 * CP949 only when a view asks for it. Every change to the rows wraps the list call in
 * beginResetModel and endResetModel, so views drop their indexes before the shown rows change.
 * Colours and fonts are chosen per role from the list's traits, the marker callback and the parity
 * of the row.
 */
#include "lists/reportmodel.h"

#include <QBrush>
#include <QColor>

#include "core/displaytext.h"

namespace lists {
namespace {

// Any stored value other than the centre or right constants gives left alignment, and every cell
// is centred vertically.
Qt::Alignment AlignmentOf(int alignment) {
    const Qt::Alignment horizontal = alignment == kAlignCentre  ? Qt::AlignHCenter
                                     : alignment == kAlignRight ? Qt::AlignRight
                                                                : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}

}  // namespace

ReportModel::ReportModel(ReportList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
    bold_.setBold(true);
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.shownCount());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.columnCount());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    // rowCount and columnCount called with no argument take the default invalid parent, so they
    // give the whole table's size, and an index past it gets an empty value.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return core::FromCp949(list_.DisplayText(row, column));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(AlignmentOf(list_.traits().columns[column].alignment));
        case Qt::BackgroundRole:
            // The marker comes before the shading and is asked about the store row, not the shown
            // row, so a mark stays with its data when a filter or a sort moves it.
            if (marked_ && marked_(list_.StoreRow(row))) return QBrush(QColor::fromRgb(kMarkRgb));
            if (ReportList::Shaded(row)) return QBrush(QColor::fromRgb(ReportList::kShadeRgb));
            return {};
        case Qt::FontRole:
            if (list_.Emphasised(column)) return bold_;
            return {};
        case Qt::ForegroundRole:
            if (list_.Emphasised(column)) return QBrush(QColor::fromRgb(ReportList::kEmphasisRgb));
            return {};
        default:
            return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return QString::fromUtf8(list_.traits().columns[static_cast<std::size_t>(section)].caption);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

void ReportModel::SetFont(const QFont& font) {
    bold_ = font;
    bold_.setBold(true);
}

void ReportModel::Rebuild(const SortState& sort) {
    beginResetModel();
    list_.Rebuild(sort);
    endResetModel();
}

void ReportModel::ReplaceRows(RowStore&& rows, const SortState& sort) {
    beginResetModel();
    list_.TakeRows(std::move(rows));
    list_.Rebuild(sort);
    endResetModel();
}

void ReportModel::SetMarker(std::function<bool(std::size_t)> marked) {
    marked_ = std::move(marked);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void ReportModel::Clear() {
    beginResetModel();
    list_.Clear();
    endResetModel();
}

}  // namespace lists
