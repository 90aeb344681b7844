#pragma once
// "주문서 인쇄": one order of the history on one PDF page, every field with its caption, in the
// window's Korean font (embedded in the file).
#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QPainter;
class QPaintDevice;

#include "core/messageboxes.h"
#include "lists/csvexport.h"
#include "lists/reportlist.h"

namespace history {

// Order slips have a folder of their own in the work folder, beside the CSV exports' "Excel/".
inline constexpr const char* kOrderSlipFolder = "주문서/";
inline constexpr const char* kOrderSlipPrefix = "주문서_";

// "<workFolder>주문서/주문서_<branch>_<loginId>_<now>.pdf"; branch and login ID as the session holds them.
std::string OrderSlipPathNow(const std::string& workFolder, std::string_view branchCp949,
                             std::string_view loginIdCp949);

// Writes the slip of a shown row to path (its folder made when missing) and opens it. The user is told
// where the file was saved, or that no program opened it and where it is, or why it could not be made.
// True when the file was written. A 물품명 (CP949; the row does not carry it) adds its line to the slip.
bool SaveAndOpenOrderSlip(const std::string& path, const lists::ReportList& list, std::size_t shownRow,
                          core::MessageBoxes& boxes, const lists::FileOpener& open,
                          const std::string& goodsName = {});

// False, with the reason, when the file could not be written.
bool WriteOrderSlip(const QString& path, const lists::ReportList& list, std::size_t shownRow, QString* error,
                    const std::string& goodsName = {});

// Draws the slip on a painter whose viewport is the page (the PDF and its preview share this).
void PaintOrderSlip(QPainter& painter, QPaintDevice* device, const lists::ReportList& list,
                    std::size_t shownRow, const std::string& goodsName = {});

// The caption and text of each line of the slip's table, in order.
std::vector<std::pair<QString, QString>> OrderSlipLines(const lists::ReportList& list, std::size_t shownRow,
                                                        const std::string& goodsName = {});

// The row as the list shows it, fields separated by tabs (for the clipboard).
QString RowAsText(const lists::ReportList& list, std::size_t shownRow);

}  // namespace history
