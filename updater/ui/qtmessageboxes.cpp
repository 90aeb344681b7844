/*
 * Shows a Qt message box for the updater's MessageBoxes interface, built the same way whichever
 * thread asks. Show builds and runs the box at once when there is no application object or the
 * caller is already on the application's thread. Otherwise it hands the work to that thread and
 * blocks until the user answers.
 */
#include "qtmessageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace updater {
namespace {

MbResult ShowHere(const std::string& text, const std::string& caption, MbIcon icon, MbButtons buttons) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(caption));
    // Texts carry file names and notes from the update server; one that looks like markup is shown as is.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    switch (icon) {
        case MbIcon::Stop:
            box.setIcon(QMessageBox::Critical);
            break;
        case MbIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MbIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MbIcon::None:
            break;
    }
    if (buttons == MbButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Any result other than Yes becomes No.
        return box.exec() == QMessageBox::Yes ? MbResult::Yes : MbResult::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MbResult::Ok;
}

}  // namespace

MbResult QtMessageBoxes::Show(const std::string& text, const std::string& caption, MbIcon icon,
                              MbButtons buttons) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call made from the target thread itself would deadlock, so this path calls
    // directly.
    if (!app || QThread::currentThread() == app->thread()) return ShowHere(text, caption, icon, buttons);
    MbResult result = MbResult::Ok;
    // Capturing by reference holds only because the blocking connection keeps this frame alive
    // until the box closes.
    QMetaObject::invokeMethod(
        app, [&] { result = ShowHere(text, caption, icon, buttons); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace updater
