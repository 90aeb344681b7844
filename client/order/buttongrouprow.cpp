/*
 * Builds one row from a caption label, kButtonsPerRow checkable buttons and a "…" button that
 * starts hidden. SetNames puts the names on the buttons and shows "…" only when there are more
 * names than buttons. Select is the one place that sets the checked states: an entry past the
 * buttons shows on "…", and KeepOneTabStop then leaves Tab focus only on the button that shows the
 * choice. A click calls Select and then emits pressed, while an arrow key caught by eventFilter
 * goes through Move, which wraps and emits moved. ChooseFromMore opens a ChoicePopup below "…"
 * that lists only the names past the buttons.
 */
#include "order/buttongrouprow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "order/orderform.h"
#include "order/choicepopup.h"

namespace order {

ButtonGroupRow::ButtonGroupRow(const QString& caption, QWidget* parent) : QWidget(parent) {
    // The pressed button of a row must be plain to see at a glance.
    setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #a9b6c6; border-radius: 3px; background: #f7f9fc; padding: 0 2px; }"
        "QPushButton:hover { background: #e8eef6; }"
        "QPushButton:checked { background: #2f5d8c; border-color: #1f3f60; color: white; font-weight: bold; }"
        // The row is reached with Tab at its pressed button: the keyboard's place must show on it too.
        "QPushButton:focus { border: 2px solid #f2a33a; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    caption_ = new QLabel(caption, this);
    caption_->setFixedWidth(52);
    row->addWidget(caption_);
    for (std::size_t i = 0; i < kButtonsPerRow; ++i) {
        auto* b = new QPushButton(this);
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setMinimumWidth(30);
        b->setFixedHeight(24);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const int index = static_cast<int>(i);
        connect(b, &QPushButton::clicked, this, [this, index] {
            Select(index);
            emit pressed(index);
        });
        b->installEventFilter(this);
        buttons_.push_back(b);
        row->addWidget(b);
    }
    more_ = new QPushButton(QStringLiteral("…"), this);
    more_->setCheckable(true);
    more_->setAutoDefault(false);
    more_->setFixedSize(28, 24);
    more_->setAccessibleName(caption + QStringLiteral(" 더 보기"));
    more_->hide();
    more_->installEventFilter(this);
    connect(more_, &QPushButton::clicked, this, [this] {
        const int index = ChooseFromMore();
        if (index >= 0) {
            Select(index);
            emit pressed(index);
        } else {
            Select(selected_);
        }
    });
    row->addWidget(more_);
    caption_->setBuddy(buttons_[0]);
}

void ButtonGroupRow::SetNames(const QStringList& names) {
    names_ = names;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool used = static_cast<qsizetype>(i) < names.size();
        buttons_[i]->setText(used ? names[static_cast<qsizetype>(i)] : QString());
        buttons_[i]->setAccessibleName(caption_->text() + QLatin1Char(' ') +
                                       (used ? names[static_cast<qsizetype>(i)] : QString()));
        buttons_[i]->setVisible(used);
        buttons_[i]->setToolTip(QStringLiteral("← →: %1 바꾸기").arg(caption_->text()));
    }
    more_->setVisible(names.size() > static_cast<qsizetype>(kButtonsPerRow));
    Select(selected_);
}

void ButtonGroupRow::Select(int index) {
    selected_ = index;
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(static_cast<int>(i) == index);
    const bool inMore = index >= static_cast<int>(kButtonsPerRow) && index < names_.size();
    more_->setChecked(inMore);
    more_->setText(inMore ? names_[index].left(2) + QStringLiteral("…") : QStringLiteral("…"));
    more_->setToolTip(inMore ? names_[index] : QString());
    if (inMore)
        more_->setFixedWidth(48);
    else
        more_->setFixedWidth(28);
    KeepOneTabStop();
}

QPushButton* ButtonGroupRow::ButtonOf(int index) const {
    if (index < 0 || index >= names_.size()) return nullptr;
    return index < static_cast<int>(kButtonsPerRow) ? buttons_[static_cast<std::size_t>(index)] : more_;
}

void ButtonGroupRow::KeepOneTabStop() {
    QPushButton* stop = ButtonOf(selected_);
    if (!stop) stop = ButtonOf(0);
    for (QPushButton* b : buttons_) b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
    more_->setFocusPolicy(more_ == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void ButtonGroupRow::Move(int step) {
    const int count = static_cast<int>(names_.size());
    if (count == 0) return;
    const int next = selected_ >= 0 && selected_ < count ? ((selected_ + step) % count + count) % count
                     : step > 0                          ? 0
                                                         : count - 1;
    Select(next);
    emit moved(next);
    if (QPushButton* b = ButtonOf(next)) b->setFocus(Qt::OtherFocusReason);
}

bool ButtonGroupRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched != this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
                case Qt::Key_Left:
                case Qt::Key_Up:
                    Move(-1);
                    return true;
                case Qt::Key_Right:
                case Qt::Key_Down:
                    Move(1);
                    return true;
                default:
                    break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

int ButtonGroupRow::ChooseFromMore() {
    const QStringList rest = names_.mid(static_cast<qsizetype>(kButtonsPerRow));
    if (rest.isEmpty()) return -1;
    const QPoint below = more_->mapToGlobal(QPoint(0, more_->height()));
    const int height = std::min<int>(26 + 20 * static_cast<int>(rest.size()) + 6, 220);
    const int current = selected_ - static_cast<int>(kButtonsPerRow);
    ChoicePopup menu(caption_->text(), rest, current, QRect(below, QSize(140, height)), this);
    if (menu.exec() != QDialog::Accepted || menu.selectedIndex() < 0) return -1;
    return static_cast<int>(kButtonsPerRow) + menu.selectedIndex();
}

}  // namespace order
