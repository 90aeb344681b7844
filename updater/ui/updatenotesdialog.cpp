/*
 * Builds the update-notes dialog at fixed dialog-unit positions and ties its one button to the
 * update run. accept runs the supplied update callback and closes accepted only when it reports
 * success. Every other ending shows the not-completed box first and closes rejected. An event
 * filter on the notes box swallows its keys, so Escape there still ends the dialog.
 */
#include "updatenotesdialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "startup.h"

namespace updater {
namespace {

// Dialog units of an 8-point dialog font: 1.5 pixels across, 1.625 down.
QRect Dlu(int x, int y, int w, int h) {
    // Integer math truncates: Dlu(8, 8, 315, 11) gives x 12, y 13, width 472 and height 17.
    return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

}  // namespace

UpdateNotesDialog::UpdateNotesDialog(const HistoryText& history, MessageBoxes& boxes,
                                     std::function<bool()> runUpdate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      boxes_(boxes),
      runUpdate_(std::move(runUpdate)) {
    setWindowTitle(QStringLiteral("트로바넥스 주문접수프로그램 업데이트"));
    const QRect area = Dlu(0, 0, 328, 171);
    // 328 by 171 units make a fixed 492 by 277 pixel dialog.
    setFixedSize(area.width(), area.height());

    title_ = new QLabel(QStringLiteral("Static"), this);
    title_->setGeometry(Dlu(8, 8, 315, 11));
    // The title comes from the update server: shown as written, never as markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text_ = new QPlainTextEdit(this);
    text_->setGeometry(Dlu(4, 25, 320, 120));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setReadOnly(true);
    text_->installEventFilter(this);
    ok_ = new QPushButton(QStringLiteral("업데이트"), this);
    ok_->setGeometry(Dlu(142, 151, 50, 14));
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    connect(ok_, &QPushButton::clicked, this, &UpdateNotesDialog::accept);

    // When the history was not loaded, the title keeps its placeholder and the notes stay empty.
    if (history.loaded) {
        QFont f = font();
        f.setWeight(QFont::Normal);
        f.setPixelSize(13);
        text_->setFont(f);
        title_->setText(QString::fromStdString(history.title));
        text_->setPlainText(QString::fromStdString(history.body));
    }
    ok_->setFocus();
}

QString UpdateNotesDialog::TitleText() const {
    return title_->text();
}
QString UpdateNotesDialog::BodyText() const {
    return text_->toPlainText();
}

void UpdateNotesDialog::accept() {
    // An empty callback counts as a failed update.
    if (runUpdate_ && runUpdate_()) {
        QDialog::accept();
        return;
    }
    boxes_.Show(kNotCompletedText, kAppCaption, MbIcon::None, MbButtons::Ok);
    QDialog::reject();
}

void UpdateNotesDialog::reject() {
    boxes_.Show(kNotCompletedText, kAppCaption, MbIcon::None, MbButtons::Ok);
    QDialog::reject();
}

bool UpdateNotesDialog::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride is consumed too, so no key pressed in the notes reaches a shortcut.
    if (watched == text_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        // Escape must be handled here because the filter swallows it before QDialog would see it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            reject();
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace updater
