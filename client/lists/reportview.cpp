/*
 * Builds the table view every list window shows. It owns a ReportModel over the window's
 * ReportList and keeps the window's SortState, so a header click becomes SortState::Click followed
 * by a rebuild. Date and time columns are kept from shrinking below the width their longest text
 * needs. Hidden columns keep their width in hiddenWidths_ until they are shown again.
 * CurrentLayout and ApplyLayout carry widths, visual places, visibility and the sort state to and
 * from the saved layout.
 */
#include "lists/reportview.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <algorithm>

namespace lists {
namespace {

// Qt draws an ascending sort as an arrow pointing down; our users know the arrow that points up for it.
class SortArrowStyle final : public QProxyStyle {
  public:
    // Only a header sort arrow with an indicator set is changed. It is drawn from a copy with Up
    // and Down swapped, so the header's own option is left as it was.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element != PE_IndicatorHeaderArrow || !header ||
            header->sortIndicator == QStyleOptionHeader::None) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QStyleOptionHeader flipped(*header);
        flipped.sortIndicator = header->sortIndicator == QStyleOptionHeader::SortUp
                                    ? QStyleOptionHeader::SortDown
                                    : QStyleOptionHeader::SortUp;
        QProxyStyle::drawPrimitive(element, &flipped, painter, widget);
    }
};

}  // namespace

ReportView::ReportView(ReportList& list, SortState& sort, QWidget* parent)
    : QTableView(parent), list_(list), sort_(sort), model_(new ReportModel(list, this)) {
    setModel(model_);
    model_->SetFont(font());
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ApplyRowHeight();

    QHeaderView* header = horizontalHeader();
    // The header becomes the style's parent and deletes it, because setStyle does not take
    // ownership of the style.
    auto* arrows = new SortArrowStyle;
    arrows->setParent(header);
    header->setStyle(arrows);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(20);
    // A caption wider than its column ends in "…" instead of being cut at both sides.
    header->setTextElideMode(Qt::ElideRight);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // sectionClicked passes the logical column, which SortState and the list index by, so a
    // dragged column order does not change which column sorts.
    connect(header, &QHeaderView::sectionClicked, this, &ReportView::SortByColumn);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { BuildHeaderMenu()->exec(horizontalHeader()->mapToGlobal(at)); });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { emit rowClicked(i.row()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { emit rowActivated(i.row()); });

    const auto& columns = list_.traits().columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int c = static_cast<int>(i);
        setColumnWidth(c, columns[i].width);
        // A column the table hides keeps its table width, so it comes back at that width when
        // shown.
        if (!columns[i].visible) {
            hiddenWidths_[i] = columns[i].width;
            setColumnHidden(c, true);
        }
    }
    // A date cut to "2026-12-12 18:5…" tells the clerk nothing: such a column is as wide as its texts.
    connect(header, &QHeaderView::sectionResized, this, [this](int c, int, int now) {
        const int least = LeastWidth(static_cast<std::size_t>(c));
        if (now > 0 && now < least) horizontalHeader()->resizeSection(c, least);
    });
    WidenTimeColumns();
    ShowSortMarker();
}

int ReportView::LeastWidth(std::size_t column) const {
    // The first entry naming this column decides the width. A column with no entry gets 0.
    for (const auto& [c, sample] : list_.traits().timeColumns) {
        if (c != column) continue;
        // The widest of the digits in this font stands for every digit.
        const QString zeros = QString::fromUtf8(sample);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.font = font();
        option.fontMetrics = fontMetrics();
        int widest = 0;
        for (char digit = '0'; digit <= '9'; ++digit) {
            // Every '0' of the sample is replaced by each digit in turn, and the other characters
            // stay. For example "0000-00-00" is measured as "1111-11-11", "2222-22-22" and so on,
            // and the widest of the ten is kept.
            option.text = QString(zeros).replace(QLatin1Char('0'), QLatin1Char(digit));
            widest = std::max(
                widest, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width());
        }
        // The grid line takes a pixel of the column.
        return std::max(list_.traits().columns[column].width, widest + (showGrid() ? 1 : 0));
    }
    return 0;
}

void ReportView::WidenTimeColumns() {
    for (const auto& [column, sample] : list_.traits().timeColumns) {
        if (column >= list_.columnCount()) continue;
        const int least = LeastWidth(column);
        const int c = static_cast<int>(column);
        // A hidden column is not resized. Its kept width is raised instead, so it comes back wide
        // enough.
        if (isColumnHidden(c)) {
            auto kept = hiddenWidths_.find(column);
            if (kept != hiddenWidths_.end()) kept->second = std::max(kept->second, least);
        } else if (columnWidth(c) < least) {
            setColumnWidth(c, least);
        }
    }
}

void ReportView::ApplyRowHeight() {
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
}

void ReportView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A new font changes the bold emphasis font, the row height and the least widths of the time
    // columns, so all three follow it.
    if (event->type() == QEvent::FontChange) {
        model_->SetFont(font());
        ApplyRowHeight();
        WidenTimeColumns();
    }
}

void ReportView::keyPressEvent(QKeyEvent* event) {
    // Enter activates the current row like a double click. Without a current index the key goes on
    // to the table.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit rowActivated(currentIndex().row());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ReportView::SortByColumn(int column) {
    sort_.Click(column);
    Rebuild();
}

void ReportView::Rebuild() {
    model_->Rebuild(sort_);
    ShowSortMarker();
}

void ReportView::Clear() {
    model_->Clear();
}

void ReportView::ShowSortMarker() {
    // Before any click the marker shows the list's own order, so the user sees what the rows follow.
    const bool clicked = sort_.column >= 0 && static_cast<std::size_t>(sort_.column) < list_.columnCount();
    const int column = clicked ? sort_.column : list_.traits().defaultSortColumn;
    const bool ascending = clicked ? sort_.direction == 1 : list_.traits().defaultAscending;
    horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<std::size_t> ReportView::VisibleColumnsInViewOrder() const {
    std::vector<std::size_t> out;
    const QHeaderView* header = horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical)) out.push_back(static_cast<std::size_t>(logical));
    }
    return out;
}

std::unique_ptr<QMenu> ReportView::BuildHeaderMenu() {
    auto menu = std::make_unique<QMenu>(this);
    const auto shown = VisibleColumnsInViewOrder();
    const auto& columns = list_.traits().columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        QAction* action = menu->addAction(QString::fromUtf8(columns[i].caption));
        action->setCheckable(true);
        const bool visible = !isColumnHidden(static_cast<int>(i));
        action->setChecked(visible);
        // Hiding the last shown column would leave an empty list with no header to bring it back.
        action->setEnabled(!(visible && shown.size() == 1));
        // SetColumnShown checks the count of shown columns again itself, so a toggle cannot hide
        // the last one.
        connect(action, &QAction::toggled, this, [this, i](bool on) { SetColumnShown(i, on); });
    }
    return menu;
}

void ReportView::SetColumnShown(std::size_t column, bool shown) {
    const int c = static_cast<int>(column);
    if (shown == !isColumnHidden(c)) return;
    if (!shown) {
        if (VisibleColumnsInViewOrder().size() <= 1) return;
        hiddenWidths_[column] = columnWidth(c);
        setColumnHidden(c, true);
        return;
    }
    setColumnHidden(c, false);
    // A column never hidden through this view has no kept width, so it gets 0 and falls back to
    // its table width below.
    int width = hiddenWidths_.count(column) ? hiddenWidths_[column] : 0;
    // A column the user had dragged down to nothing comes back at its table width.
    if (width < horizontalHeader()->minimumSectionSize()) width = list_.traits().columns[column].width;
    setColumnWidth(c, width);
    hiddenWidths_.erase(column);
}

ColumnLayout ReportView::CurrentLayout() const {
    ColumnLayout layout;
    const QHeaderView* header = horizontalHeader();
    for (std::size_t i = 0; i < list_.columnCount(); ++i) {
        const int c = static_cast<int>(i);
        // The header reports a hidden section's size as 0, so its width is taken from
        // hiddenWidths_ or, failing that, from the table.
        const bool hidden = header->isSectionHidden(c);
        const auto kept = hiddenWidths_.find(i);
        layout.widths.push_back(
            hidden ? (kept != hiddenWidths_.end() ? kept->second : list_.traits().columns[i].width)
                   : header->sectionSize(c));
        layout.places.push_back(header->visualIndex(c));
        layout.visible.push_back(!hidden);
    }
    layout.sort = sort_;
    return layout;
}

void ReportView::ApplyLayout(const ColumnLayout& layout) {
    QHeaderView* header = horizontalHeader();
    const std::size_t n = std::min(layout.widths.size(), list_.columnCount());
    // No header drag makes a column narrower than the minimum; a saved width below it (0 from an older
    // or edited file) would leave a shown column that nobody can see or grab, so it gets its table width.
    auto usable = [&](std::size_t i) {
        return layout.widths[i] < header->minimumSectionSize() ? list_.traits().columns[i].width
                                                               : layout.widths[i];
    };
    for (std::size_t i = 0; i < n; ++i) {
        const int c = static_cast<int>(i);
        // Every column is shown first so that it can be sized and moved. Hiding comes last.
        setColumnHidden(c, false);
        setColumnWidth(c, usable(i));
    }
    // Places are filled from left to right, so columns already placed are not pushed aside by
    // later moves. For example, with saved places {2, 0, 1}, column 1 moves to 0, then column 2
    // moves to 1, which leaves column 0 at 2.
    for (int place = 0; place < static_cast<int>(n); ++place)
        for (std::size_t i = 0; i < n; ++i)
            if (layout.places[i] == place)
                header->moveSection(header->visualIndex(static_cast<int>(i)), place);
    hiddenWidths_.clear();
    for (std::size_t i = 0; i < n; ++i)
        if (!layout.visible[i]) {
            hiddenWidths_[i] = usable(i);
            setColumnHidden(static_cast<int>(i), true);
        }
    // Only the arrow is redrawn here. The rows take the new sort state at the window's next
    // Rebuild.
    sort_ = layout.sort;
    WidenTimeColumns();
    ShowSortMarker();
}

void ReportView::RestoreLayout(const std::string& iniPath, const std::string& section) {
    if (auto layout = LoadLayout(iniPath, section, list_.columnCount())) ApplyLayout(*layout);
}

bool ReportView::SaveLayout(const std::string& iniPath, const std::string& section) const {
    // The free function is named in full because the member of the same name would otherwise be
    // found first.
    return lists::SaveLayout(iniPath, section, CurrentLayout());
}

}  // namespace lists
