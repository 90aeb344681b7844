#pragma once
// Saving a list window's rows as a CSV file the way the user meets it: the wait cursor while it is
// written, then the offer to open it, or a box that names the file and the reason it could not be made.
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "app/messageboxes.h"
#include "lists/cdefaultreportcontrol.h"

namespace lists {

// Opens a file with the desktop's program for it.
void OpenWithDesktop(const QString& path);

// The export file of a window: "<prefix><branch>_<loginId>_<now>.csv" under "Excel/" in the work
// folder; branch and login ID as the session holds them (CP949).
std::string ExportPathNow(const std::string& workFolder, std::string_view prefix,
                          std::string_view branchCp949, std::string_view loginIdCp949);

// Writes the shown rows and the shown columns, in the order the user sees them. True when written.
bool ExportToCsv(const CDefaultReportControl& control, const std::string& path, app::MessageBoxes& boxes,
                 const std::function<void(const QString&)>& open = OpenWithDesktop);

}  // namespace lists
