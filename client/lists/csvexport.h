#pragma once
// Saving a list window's rows as a CSV file the way the user meets it: the wait cursor while it is
// written, then the offer to open it, or a box that names the file and the reason it could not be made.
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "core/appcontext.h"
#include "core/messageboxes.h"
#include "lists/reportview.h"

namespace lists {

// Opens a file with the desktop's program for it; false when there is none to start. A seam, so that
// tests can open nothing or fail.
using FileOpener = std::function<bool(const QString& path)>;
bool OpenWithDesktop(const QString& path);

// Opens a file the user has just saved; when it cannot be opened, tells the user where the file is, so
// that a desktop without a program for it does not leave the user with nothing on the screen. True when
// it was opened.
bool OpenSavedFile(const QString& path, core::MessageBoxes& boxes, const FileOpener& open = OpenWithDesktop);

// A file of a window saved now: "<folder><prefix><branch>_<loginId>_<now><extension>"; folder in the
// work folder and ending with '/', branch and login ID as the session holds them (CP949).
std::string SavedFilePathNow(const std::string& folder, std::string_view prefix, std::string_view branchCp949,
                             std::string_view loginIdCp949, std::string_view extension);

// The export file of a window: "<prefix><branch>_<loginId>_<now>.csv" under "Excel/" in the work
// folder.
std::string ExportPathNow(const std::string& workFolder, std::string_view prefix,
                          std::string_view branchCp949, std::string_view loginIdCp949);

// Writes the shown rows and the shown columns, in the order the user sees them, then offers to open
// the file. True when written.
bool ExportToCsv(const ReportView& control, const std::string& path, core::MessageBoxes& boxes,
                 const FileOpener& open = OpenWithDesktop);

// ExportToCsv into the window's export file for the logged-in user (ExportPathNow).
bool ExportForUser(const ReportView& control, std::string_view prefix, const core::AppContext& context);

}  // namespace lists
