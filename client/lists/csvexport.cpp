#include "lists/csvexport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <ctime>

#include "lists/csvwriter.h"
#include "platform/cp949.h"
#include "platform/errtext.h"

namespace lists {

void OpenWithDesktop(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::string ExportPathNow(const std::string& workFolder, std::string_view prefix,
                          std::string_view branchCp949, std::string_view loginIdCp949) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ExportPath(workFolder, prefix, platform::Cp949ToUtf8(branchCp949),
                      platform::Cp949ToUtf8(loginIdCp949), local);
}

bool ExportToCsv(const CDefaultReportControl& control, const std::string& path, app::MessageBoxes& boxes,
                 const std::function<void(const QString&)>& open) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int error = WriteCsv(path, control.list(), control.VisibleColumnsInViewOrder());
    QApplication::restoreOverrideCursor();
    const QString shownPath = QString::fromStdString(path);
    if (error) {
        boxes.Tell(QStringLiteral("파일을 만들지 못했습니다.\n%1\n%2")
                       .arg(shownPath, QString::fromStdString(platform::SystemText(error))),
                   app::BoxIcon::Error);
        return false;
    }
    if (boxes.AskYesNo(
            QStringLiteral("데이터가 '%1' 파일에 저장되었습니다.\n 파일을 확인하시겠습니까?").arg(shownPath),
            app::BoxIcon::Question))
        open(shownPath);
    return true;
}

}  // namespace lists
