#include "app/qtmessageboxes.h"

#include <QApplication>

namespace app {
QtMessageBoxes::QtMessageBoxes(QString caption, QWidget* owner)
    : caption_(std::move(caption)), owner_(owner) {}

std::unique_ptr<QMessageBox> QtMessageBoxes::Build(const QString& text, BoxIcon icon,
                                                   BoxButtons buttons) const {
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
    // Over the dialog the user is working in (the login comes before the main window shows); a hidden
    // owner would place the box by a window that is not on the screen.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent && owner_ && owner_->isVisible()) parent = owner_;
    auto box = std::make_unique<QMessageBox>(qicon, caption_, QString(), qbuttons, parent);
    // Texts carry names from the server (places, clients); one that looks like markup is shown as typed.
    box->setTextFormat(Qt::PlainText);
    box->setText(shown);
    if (buttons == BoxButtons::YesNo) box->setDefaultButton(QMessageBox::Yes);
    return box;
}

BoxAnswer QtMessageBoxes::Show(const QString& text, BoxIcon icon, BoxButtons buttons) {
    const int answer = Build(text, icon, buttons)->exec();
    if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
    return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

}  // namespace app
