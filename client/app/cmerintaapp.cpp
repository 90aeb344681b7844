/*
 * Sets up the Qt application with its name and Korean translations. Run installs the fonts, builds
 * the message boxes and the main dialog with the current folder plus '/' as its work folder, and
 * then enters the event loop. If the dialog fails to start, it returns 0.
 */
#include "app/cmerintaapp.h"

#include <QDir>

#include "app/appfonts.h"
#include "app/cmerintadlg.h"
#include "app/qtmessageboxes.h"
#include "app/translations.h"

namespace app {

CMerintaApp::CMerintaApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Zelvorin"));
    InstallKoreanTranslations();
}

void CMerintaApp::SetUpFonts() {
    InstallFontSubstitutes();
    QApplication::setFont(DialogFont());
}

int CMerintaApp::Run() {
    SetUpFonts();
    QtMessageBoxes boxes(QStringLiteral("주문 접수 프로그램"));
    CMerintaDlg main(boxes, QDir::currentPath().toStdString() + "/");
    // The boxes are built before the main dialog exists, so their owner is given afterwards.
    boxes.SetOwner(&main);
    if (!main.Start()) return 0;
    main.show();
    return exec();
}

}  // namespace app
