/*
 * Builds the terminal pickup dialog: seven line edits and a date edit in a form layout, with OK
 * and Cancel buttons, placed so that its bottom-right corner sits at the given point. OnOK
 * converts each typed value to CP949 and stops at the first one that fails. It then asks
 * MissingValueMessage for the first empty value and shows it through the shared message boxes.
 * Only when every value is present does it store the joined text and accept. Enter is swallowed,
 * so only the buttons end the dialog.
 */
#include "order/terminalpickupdialog.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/displaytext.h"
#include "order/terminalpickup.h"

namespace order {

TerminalPickupDialog::TerminalPickupDialog(core::MessageBoxes& boxes, const QPoint& bottomRight,
                                           QWidget* parent)
    : QDialog(parent), boxes_(boxes) {
    setWindowTitle(QStringLiteral("터미널 픽업 정보"));
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The accessible name doubles as the caption that OnOK passes to TypedToCp949 when a value
    // cannot be converted.
    auto addEdit = [&](std::size_t i, const QString& label) {
        edits_[i] = new QLineEdit(this);
        edits_[i]->setAccessibleName(label);
        edits_[i]->setMinimumWidth(180);
        auto* caption = new QLabel(label, this);
        caption->setBuddy(edits_[i]);
        form->addRow(caption, edits_[i]);
    };
    // The edit indices follow the order of edits_; OnOK places index 4 (도착시간) after the date when
    // it fills TerminalPickupValues.
    addEdit(0, QStringLiteral("운송차편"));
    addEdit(1, QStringLiteral("물표번호"));
    addEdit(2, QStringLiteral("출발지역"));
    addEdit(3, QStringLiteral("출발시간"));
    addEdit(4, QStringLiteral("도착시간"));
    addEdit(5, QStringLiteral("보낸사람"));
    addEdit(6, QStringLiteral("받는사람"));
    date_ = new QDateEdit(QDate::currentDate(), this);
    // The Korean short date, whatever the machine's locale.
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date_->setCalendarPopup(true);
    date_->setAccessibleName(QStringLiteral("도착일시"));
    auto* dateLabel = new QLabel(QStringLiteral("도착일시"), this);
    dateLabel->setBuddy(date_);
    form->addRow(dateLabel, date_);

    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    // Neither button becomes the default, so Enter never presses OK; keyPressEvent drops Enter as
    // well.
    for (auto* b : {ok, cancel}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TerminalPickupDialog::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // adjustSize must run first so that width() and height() are the final size; subtracting them
    // puts the bottom-right corner at the given point.
    adjustSize();
    move(bottomRight - QPoint(width(), height()));
}

void TerminalPickupDialog::OnOK() {
    // A value typed with a character CP949 cannot hold is told here, before anything else.
    std::array<std::string, 7> values;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        auto v = core::TypedToCp949(edits_[i]->text(), edits_[i]->accessibleName(), boxes_);
        // Returning here leaves the dialog open and text_ untouched.
        if (!v) return;
        values[i] = *v;
    }
    // The date edit's text uses the yyyy-MM-dd display format set above; values[4], from the 도착시간
    // edit, goes into arrivalTime after the date.
    TerminalPickupValues v{values[0], values[1], values[2], values[3], date_->text().toStdString(),
                           values[4], values[5], values[6]};
    const std::string missing = MissingValueMessage(v);
    if (!missing.empty()) {
        boxes_.Tell(QString::fromStdString(missing), core::BoxIcon::Information);
        return;
    }
    // text_ is written only here, just before accept, so a rejected dialog never sets it.
    text_ = TerminalPickupText(v);
    accept();
}

void TerminalPickupDialog::keyPressEvent(QKeyEvent* event) {
    // Enter moves nothing forward by itself: "확인" decides.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Every other key, Escape included, keeps QDialog's own handling.
    QDialog::keyPressEvent(event);
}

}  // namespace order
