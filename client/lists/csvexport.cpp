/*
 * Builds a CSV export of a list window's shown rows and reports the outcome through message boxes.
 * ExportForUser reads the branch and login ID from the session and gets a path from ExportPathNow,
 * which goes through SavedFilePathNow to convert them from CP949 to UTF-8 and stamp the current
 * local time. It then hands the path to ExportToCsv. That function writes the file under the wait
 * cursor, then shows either the system's error text or an offer to open the file. OpenSavedFile
 * falls back to a warning that names the path when the opener fails.
 */
#include "lists/csvexport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <ctime>

#include "core/sessionfields.h"
#include "lists/csvwriter.h"
#include "platform/cp949.h"
#include "platform/errtext.h"

namespace lists {

bool OpenWithDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool OpenSavedFile(const QString& path, core::MessageBoxes& boxes, const FileOpener& open) {
    // An empty FileOpener counts as a failure, so the user still gets the box that names where the
    // file is.
    if (open && open(path)) return true;
    boxes.Tell(
        QStringLiteral("파일을 열 프로그램을 찾지 못했습니다.\n파일은 %1 에 저장되어 있습니다.").arg(path),
        core::BoxIcon::Warning);
    return false;
}

std::string SavedFilePathNow(const std::string& folder, std::string_view prefix, std::string_view branchCp949,
                             std::string_view loginIdCp949, std::string_view extension) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The stamp has one-second resolution, so two exports of the same window by the same user in
    // one second get the same name, and WriteCsv replaces the first file with the second.
    localtime_r(&now, &local);
    return SavedFilePath(folder, prefix, platform::Cp949ToUtf8(branchCp949),
                         platform::Cp949ToUtf8(loginIdCp949), local, extension);
}

std::string ExportPathNow(const std::string& workFolder, std::string_view prefix,
                          std::string_view branchCp949, std::string_view loginIdCp949) {
    return SavedFilePathNow(workFolder + kExportFolder, prefix, branchCp949, loginIdCp949, ".csv");
}

bool ExportToCsv(const ReportView& control, const std::string& path, core::MessageBoxes& boxes,
                 const FileOpener& open) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int error = WriteCsv(path, control.list(), control.VisibleColumnsInViewOrder());
    // The cursor is restored before any box appears, on success and on failure alike.
    QApplication::restoreOverrideCursor();
    const QString shownPath = QString::fromStdString(path);
    // error is the errno of the step in WriteCsv that failed, shown as the system's own text for
    // it.
    if (error) {
        boxes.Tell(QStringLiteral("파일을 만들지 못했습니다.\n%1\n%2")
                       .arg(shownPath, QString::fromStdString(platform::SystemText(error))),
                   core::BoxIcon::Error);
        return false;
    }
    if (boxes.AskYesNo(
            QStringLiteral("데이터가 '%1' 파일에 저장되었습니다.\n 파일을 확인하시겠습니까?").arg(shownPath),
            core::BoxIcon::Question))
        OpenSavedFile(shownPath, boxes, open);
    return true;
}

bool ExportForUser(const ReportView& control, std::string_view prefix, const core::AppContext& context) {
    using namespace core::session_field;
    const std::string path =
        ExportPathNow(context.workFolder, prefix, core::SessionField(context.session, kBranch),
                      core::SessionField(context.session, kLoginId));
    return ExportToCsv(control, path, context.boxes);
}

}  // namespace lists
