#pragma once
// "주문서 인쇄": one order of the history on one PDF page, every field with its caption, in the
// window's Korean font (embedded in the file).
#include <QString>

class QPainter;
class QPaintDevice;

#include "lists/reportlist.h"

namespace history {

// False, with the reason, when the file could not be written.
bool WriteOrderSlip(const QString& path, const lists::ReportList& list, std::size_t shownRow, QString* error);

// Draws the slip on a painter whose viewport is the page (the PDF and its preview share this).
void PaintOrderSlip(QPainter& painter, QPaintDevice* device, const lists::ReportList& list,
                    std::size_t shownRow);

// The row as the list shows it, fields separated by tabs (for the clipboard).
QString RowAsText(const lists::ReportList& list, std::size_t shownRow);

}  // namespace history
