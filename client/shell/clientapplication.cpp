/*
 * Sets the application name and translations at construction; Run then sets up fonts, the message
 * boxes and the main window, and enters the event loop only when the login in Start succeeds.
 */
#include "shell/clientapplication.h"

#include <QDir>

#include "core/appfonts.h"
#include "core/qtmessageboxes.h"
#include "shell/mainwindow.h"
#include "shell/translations.h"

namespace shell {

ClientApplication::ClientApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Zelvorin"));
    InstallKoreanTranslations();
}

void ClientApplication::SetUpFonts() {
    core::InstallFontSubstitutes();
    QApplication::setFont(core::DialogFont());
}

int ClientApplication::Run() {
    SetUpFonts();
    core::QtMessageBoxes boxes(QStringLiteral("주문 접수 프로그램"));
    // The work folder is the current directory with a trailing slash; boxes is declared first, so
    // it outlives the window that refers to it.
    MainWindow main(boxes, QDir::currentPath().toStdString() + "/");
    boxes.SetOwner(&main);
    // A cancelled login ends with exit code 0 without entering the event loop.
    if (!main.Start()) return 0;
    main.show();
    return exec();
}

}  // namespace shell
