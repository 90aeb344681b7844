#include "core/qtmessageboxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace core {
namespace {

constexpr int kLongestUnbrokenRun = 32;
// Texts longer than this (a failed request's whole text) scroll inside the box, which never grows past
// this share of the screen's height nor kScrollingWidth in width.
constexpr int kScrollFrom = 600;
constexpr double kScreenShare = 0.6;
constexpr int kScrollingWidth = 560;

// A box wraps its text only where a line may break: a request text (fields joined by 0x01, no blank)
// would run off the box's edge. A zero-width space after every so many characters of a long run lets it
// wrap; runs of ordinary texts are shorter and stay as they are.
QString WithBreaks(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / kLongestUnbrokenRun);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run == kLongestUnbrokenRun) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

// Moves the box's text into a scroll area in its place, so that the buttons stay on the screen.
void ScrollText(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const int index = grid && label ? grid->indexOf(label) : -1;
    if (index < 0) return;
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto* scroll = new QScrollArea(&box);
    scroll->setAccessibleName(QStringLiteral("메시지 내용"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(label);
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int height = screen ? static_cast<int>(screen->availableGeometry().height() * kScreenShare) : 400;
    // The box turns wrapping off and on again as it measures itself; it ends on, the text being wide.
    label->setWordWrap(true);
    scroll->setFixedWidth(kScrollingWidth);
    const int textWidth = kScrollingWidth - scroll->verticalScrollBar()->sizeHint().width();
    scroll->setFixedHeight(std::min(height, label->heightForWidth(textWidth)));
    grid->addWidget(scroll, row, column, rows, columns);
}

}  // namespace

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
    const QString wrapped = WithBreaks(shown);
    box->setText(wrapped);
    if (wrapped != shown) {
        // A screen reader reads the text as given, without the break marks.
        box->setAccessibleDescription(shown);
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setAccessibleName(shown);
    }
    if (shown.size() > kScrollFrom) ScrollText(*box);
    if (buttons == BoxButtons::YesNo) box->setDefaultButton(QMessageBox::Yes);
    return box;
}

BoxAnswer QtMessageBoxes::Show(const QString& text, BoxIcon icon, BoxButtons buttons) {
    const int answer = Build(text, icon, buttons)->exec();
    if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
    return answer == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

}  // namespace core
