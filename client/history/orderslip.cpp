/*
 * Turns one shown row of a report list into an order slip in four forms: tab-joined clipboard
 * text, a list of caption/value pairs, a drawing on any painter, and a one-page A4 PDF.
 * PaintOrderSlip draws the pairs that OrderSlipLines builds. WriteOrderSlip sets up the PDF and
 * hands its painter to PaintOrderSlip. SaveAndOpenOrderSlip makes the folder, writes the file and
 * tells the user the outcome through message boxes. Every cell text is taken as CP949 and
 * converted before it is shown.
 */
#include "history/orderslip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "core/appfonts.h"
#include "core/displaytext.h"
#include "history/historylist.h"

namespace history {

// Uses DisplayText rather than the raw cell, so fields are copied as the list formats them, for
// example a fee of 12000 as "12,000"; an 18-column list gives 17 tabs.
QString RowAsText(const lists::ReportList& list, std::size_t shownRow) {
    QStringList fields;
    for (std::size_t c = 0; c < list.columnCount(); ++c)
        fields << core::FromCp949(list.DisplayText(shownRow, c));
    return fields.join(QLatin1Char('\t'));
}

// Gives one pair per column in column order: the caption from the list's traits as UTF-8, the
// value as displayed text converted from CP949. The 물품명 pair comes last and only when goodsName is
// not empty, so there are columnCount() or columnCount()+1 lines.
std::vector<std::pair<QString, QString>> OrderSlipLines(const lists::ReportList& list, std::size_t shownRow,
                                                        const std::string& goodsName) {
    std::vector<std::pair<QString, QString>> lines;
    for (std::size_t c = 0; c < list.columnCount(); ++c)
        lines.emplace_back(QString::fromUtf8(list.traits().columns[c].caption),
                           core::FromCp949(list.DisplayText(shownRow, c)));
    if (!goodsName.empty()) lines.emplace_back(QStringLiteral("물품명"), core::FromCp949(goodsName));
    return lines;
}

void PaintOrderSlip(QPainter& painter, QPaintDevice* device, const lists::ReportList& list,
                    std::size_t shownRow, const std::string& goodsName) {
    // The viewport is the page in device units, so every height below is measured with
    // QFontMetrics on the same device rather than on the screen.
    const QRect page = painter.viewport();
    QFont font = core::DialogFont();
    font.setPointSizeF(20);
    font.setBold(true);
    painter.setFont(font);
    const int titleHeight = QFontMetrics(font, device).height();
    painter.drawText(QRect(0, 0, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("주문서"));
    font.setPointSizeF(11);
    font.setBold(false);
    painter.setFont(font);
    const QFontMetrics metrics(font, device);
    // Each table line is twice the text height. With a text height of 50 device pixels, line is
    // 100: the 접수일자 row starts 50 below the title, the rule lies 100 below that, and the table
    // starts 25 after the rule.
    const int line = metrics.height() * 2;
    int y = titleHeight + line / 2;
    painter.drawText(
        QRect(0, y, page.width(), line), Qt::AlignRight | Qt::AlignVCenter,
        QStringLiteral("접수일자 ") + core::FromCp949(list.Cell(shownRow, history_field::kAcceptedAt)));
    y += line;
    painter.drawLine(0, y, page.width(), y);
    y += line / 4;

    // The caption column takes a quarter of the page width; the value gets the rest.
    const int labelWidth = page.width() / 4;
    QFont bold = font;
    bold.setBold(true);
    const auto lines = OrderSlipLines(list, shownRow, goodsName);
    for (std::size_t c = 0; c < lines.size(); ++c) {
        const QRect labelBox(0, y, labelWidth, line);
        const QRect valueBox(labelWidth, y, page.width() - labelWidth, line);
        if (c % 2 == 1) painter.fillRect(QRect(0, y, page.width(), line), QColor(0xF5, 0xF5, 0xF5));
        painter.setFont(bold);
        painter.drawText(labelBox.adjusted(line / 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         lines[c].first);
        painter.setFont(font);
        const QString& value = lines[c].second;
        // Values wider than their box are cut at the right with an ellipsis, measured with the
        // regular font that was just set. Captions are inset by a quarter line and are not elided.
        painter.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(value, Qt::ElideRight, valueBox.width()));
        y += line;
    }
    painter.drawLine(0, y, page.width(), y);
}

bool WriteOrderSlip(const QString& path, const lists::ReportList& list, std::size_t shownRow, QString* error,
                    const std::string& goodsName) {
    {
        // Opening for writing first makes an unwritable path fail with QFile's own error text.
        // WriteOnly also creates or empties the file. The inner scope closes it before QPdfWriter
        // opens the same path.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error) *error = probe.errorString();
            return false;
        }
    }
    QPdfWriter pdf(path);
    pdf.setTitle(QStringLiteral("주문서"));
    pdf.setCreator(QStringLiteral("Zelvorin"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    // At 300 dpi the viewport is the A4 page inside the 18 mm margins, in 300-dpi pixels.
    pdf.setResolution(300);
    QPainter painter;
    if (!painter.begin(&pdf)) {
        if (error) *error = QStringLiteral("PDF 파일을 쓸 수 없습니다.");
        return false;
    }
    PaintOrderSlip(painter, &pdf, list, shownRow, goodsName);
    // The result of end() is the function's result; a failure here returns false and leaves error
    // unchanged.
    return painter.end();
}

std::string OrderSlipPathNow(const std::string& workFolder, std::string_view branchCp949,
                             std::string_view loginIdCp949) {
    // workFolder is joined to "주문서/" with no separator added, so it must already end in one.
    return lists::SavedFilePathNow(workFolder + kOrderSlipFolder, kOrderSlipPrefix, branchCp949, loginIdCp949,
                                   ".pdf");
}

bool SaveAndOpenOrderSlip(const std::string& path, const lists::ReportList& list, std::size_t shownRow,
                          core::MessageBoxes& boxes, const lists::FileOpener& open,
                          const std::string& goodsName) {
    const QString file = QString::fromStdString(path);
    // mkpath makes the folder and any missing parents. Its result is not checked; a folder that
    // could not be made surfaces as WriteOrderSlip's error.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString error;
    if (!WriteOrderSlip(file, list, shownRow, &error, goodsName)) {
        boxes.Tell(QStringLiteral("주문서를 만들지 못했습니다.\n%1\n%2").arg(file, error),
                   core::BoxIcon::Error);
        return false;
    }
    // Where a desktop starts a viewer it may still show nothing (none for PDF files); the box keeps the
    // user from looking for a slip that only went to disk.
    if (lists::OpenSavedFile(file, boxes, open))
        boxes.Tell(QStringLiteral("주문서를 저장했습니다.\n%1").arg(file), core::BoxIcon::Information);
    // True means the file was written, whatever happened when opening it.
    return true;
}

}  // namespace history
