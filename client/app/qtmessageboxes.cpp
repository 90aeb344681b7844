#include "app/qtmessageboxes.h"

#include <QMessageBox>

namespace app {

QtMessageBoxes::QtMessageBoxes(QString caption, QWidget* owner)
    : caption_(std::move(caption)), owner_(owner) {}

BoxAnswer QtMessageBoxes::Show(const QString& text, BoxIcon icon, BoxButtons buttons) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
        case BoxIcon::None:
            qicon = QMessageBox::NoIcon;
            break;
        case BoxIcon::Information:
            qicon = QMessageBox::Information;
            break;
        case BoxIcon::Warning:
            qicon = QMessageBox::Warning;
            break;
        case BoxIcon::Error:
            qicon = QMessageBox::Critical;
            break;
        case BoxIcon::Question:
            qicon = QMessageBox::Question;
            break;
    }
    const auto qbuttons = buttons == BoxButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    // The texts carry Windows line ends; a lone '\r' would otherwise show as nothing.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(qicon, caption_, shown, qbuttons, owner_);
    if (buttons == BoxButtons::YesNo) box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
    return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

}  // namespace app
