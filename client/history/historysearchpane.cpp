/*
 * Builds the pane's widgets once in the constructor and afterwards only updates them: the six
 * counters, the status line and the two dates. The counters sit in three groups of two labels,
 * count then amount, so index `g * 2 + k` runs 현금 건수, 현금 금액, 카드 건수, 카드 금액, 합계 건수, 합계 금액;
 * SetCounters and SetCounterTexts both fill them in that order through ShowCounter. The period is
 * read through From and To and set through SetPeriod, ChoosePeriod or the popup that
 * OpenPeriodMenu opens. Esc in the search box is caught by the event filter installed on it.
 */
#include "history/historysearchpane.h"

#include <QCheckBox>
#include <QCursor>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "order/choicepopup.h"

namespace history {
namespace {

QDate ToQDate(const Day& d) {
    return QDate(d.year, d.month, d.day);
}

}  // namespace

HistorySearchPane::HistorySearchPane(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 4);
    outer->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    const QString groups[3] = {QStringLiteral("현금"), QStringLiteral("카드"), QStringLiteral("합계")};
    for (int g = 0; g < 3; ++g) {
        auto* box = new QGroupBox(groups[g], this);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(8, 2, 8, 2);
        inner->setSpacing(0);
        for (int k = 0; k < 2; ++k) {
            auto* label = new QLabel(k == 0 ? QStringLiteral("0 건") : QStringLiteral("0 원"), box);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setMinimumWidth(96);
            // Example: 카드 (g = 1) 금액 (k = 1) is index 3; captions_ and counters_ share this index.
            const std::size_t i = static_cast<std::size_t>(g * 2 + k);
            // The caption, such as "카드 금액", goes in front of the value in the label's accessible
            // name.
            captions_[i] = groups[g] + (k == 0 ? QStringLiteral(" 건수") : QStringLiteral(" 금액"));
            inner->addWidget(label);
            // counters_[i] has to be set before ShowCounter, which reads it; that call gives the
            // starting label its name too, e.g. "현금 건수 0 건".
            counters_[i] = label;
            ShowCounter(i, label->text());
        }
        row->addWidget(box);
    }
    row->addStretch(1);
    // Both date edits start at today's date.
    auto makeDate = [this](const QString& name) {
        auto* d = new QDateEdit(QDate::currentDate(), this);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setAccessibleName(name);
        return d;
    };
    from_ = makeDate(QStringLiteral("조회 시작일"));
    to_ = makeDate(QStringLiteral("조회 종료일"));
    period_ = new QPushButton(QStringLiteral("+"), this);
    period_->setAccessibleName(QStringLiteral("조회기간선택"));
    period_->setFixedWidth(26);
    export_ = new QPushButton(QStringLiteral("엑 셀"), this);
    search_ = new QPushButton(QStringLiteral("조 회"), this);
    for (auto* b : {period_, export_, search_}) b->setAutoDefault(false);
    search_->setToolTip(QStringLiteral("조회 (F5)"));
    // The period above its buttons: while the search box narrows the list, the counters need the room
    // for two figures each.
    auto* period = new QHBoxLayout;
    period->setSpacing(6);
    period->addWidget(from_);
    period->addWidget(new QLabel(QStringLiteral("~"), this));
    period->addWidget(to_);
    period->addWidget(period_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    buttons->addWidget(export_);
    buttons->addWidget(search_);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addLayout(period);
    right->addLayout(buttons);
    row->addLayout(right);
    outer->addLayout(row);

    auto* second = new QHBoxLayout;
    live_ = new QCheckBox(QStringLiteral("자동 조회"), this);
    live_->setToolTip(
        QStringLiteral("오늘이 들어 있는 기간을 30초마다 다시 조회하고, 상태가 바뀐 주문을 알려 드립니다."));
    status_ = new QLabel(this);
    // Carries the server's messages and the names of orders that changed: shown as written, never as markup.
    status_->setTextFormat(Qt::PlainText);
    status_->setAccessibleName(QStringLiteral("조회 상태"));
    find_ = new QLineEdit(this);
    find_->setPlaceholderText(QStringLiteral("도착지, 회사명, 주소, 메모…"));
    find_->setToolTip(QStringLiteral("불러온 목록에서 찾습니다 (Ctrl+F). Esc를 누르면 지웁니다."));
    find_->setAccessibleName(QStringLiteral("접수이력 검색"));
    find_->setClearButtonEnabled(true);
    find_->setFixedWidth(210);
    // Routes the box's events through eventFilter below, which handles Esc.
    find_->installEventFilter(this);
    auto* findLabel = new QLabel(QStringLiteral("검색"), this);
    findLabel->setBuddy(find_);
    second->addWidget(live_);
    second->addSpacing(12);
    second->addWidget(status_, 1);
    second->addSpacing(6);
    second->addWidget(findLabel);
    second->addWidget(find_);
    second->addSpacing(6);
    repeat_ = new QPushButton(QStringLiteral("다시 주문"), this);
    repeat_->setAutoDefault(false);
    repeat_->setToolTip(
        QStringLiteral("고른 주문을 주문접수 화면에 다시 채웁니다. 보내기 전에 확인하세요. (Ctrl+R)"));
    second->addWidget(repeat_);
    outer->addLayout(second);

    // Only the period button is connected here; the other buttons and the box are reached through
    // the accessors and connected by the owner.
    connect(period_, &QPushButton::clicked, this, &HistorySearchPane::OpenPeriodMenu);
}

// The texts go into the counters in the pane's index order, count and amount for 현금, then 카드, then
// 합계.
void HistorySearchPane::SetCounters(const Totals& totals) {
    const auto texts = totals.CounterTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) ShowCounter(i, QString::fromStdString(texts[i]));
}

bool HistorySearchPane::eventFilter(QObject* watched, QEvent* event) {
    // Esc empties a box that holds a text; on an empty box it goes on to the window as before.
    if (watched == find_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !find_->text().isEmpty()) {
        find_->clear();
        emit findCleared();
        // Returning true consumes the key press, so Esc on a filled box does not also reach the
        // window.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Same order as SetCounters, for texts the caller has already formatted.
void HistorySearchPane::SetCounterTexts(const std::array<std::string, 6>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) ShowCounter(i, QString::fromStdString(texts[i]));
}

// i has to be 0 to 5; std::array's operator[] does not check it.
void HistorySearchPane::ShowCounter(std::size_t i, const QString& text) {
    counters_[i]->setText(text);
    // A screen reader reads a label's accessible name instead of its text: the name carries the value.
    counters_[i]->setAccessibleName(captions_[i] + QLatin1Char(' ') + text);
}

// The accessible name repeats the text, as ShowCounter does for the counters; `failure` only picks
// the text color.
void HistorySearchPane::SetStatus(const QString& text, bool failure) {
    status_->setText(text);
    status_->setAccessibleName(QStringLiteral("조회 상태 ") + text);
    status_->setStyleSheet(failure ? QStringLiteral("color: #b3261e;") : QStringLiteral("color: #1f3552;"));
}

// Reads the edit's current date into a Day field by field; To does the same with the other edit.
Day HistorySearchPane::From() const {
    const QDate d = from_->date();
    return {d.year(), d.month(), d.day()};
}

Day HistorySearchPane::To() const {
    const QDate d = to_->date();
    return {d.year(), d.month(), d.day()};
}

// Sets both edits as given; nothing here checks that from comes before to.
void HistorySearchPane::SetPeriod(const Day& from, const Day& to) {
    from_->setDate(ToQDate(from));
    to_->setDate(ToQDate(to));
}

// item is an index into the menu's list (0 오늘 up to 4 이번달), which PeriodDays turns into a range of
// days relative to `now`; it is kept so the popup offers it first the next time.
void HistorySearchPane::ChoosePeriod(int item, std::time_t now) {
    lastPeriod_ = item;
    const auto [from, to] = PeriodDays(item, now);
    SetPeriod(from, to);
}

void HistorySearchPane::OpenPeriodMenu() {
    // Its bottom-left corner at the mouse pointer.
    const QPoint at = QCursor::pos();
    const QSize size(100, 108);
    // lastPeriod_ preselects the last choice; the order of the five items has to match the indices
    // PeriodDays takes.
    order::ChoicePopup menu(QStringLiteral("조회기간선택"),
                            {QStringLiteral("오늘"), QStringLiteral("어제"), QStringLiteral("최근일주일"),
                             QStringLiteral("지난달"), QStringLiteral("이번달")},
                            lastPeriod_, QRect(QPoint(at.x(), at.y() - size.height()), size), this);
    // Only an accepted popup with a real selection changes the dates; a cancelled one leaves them
    // as they were.
    if (menu.exec() == QDialog::Accepted && menu.selectedIndex() >= 0)
        ChoosePeriod(menu.selectedIndex(), std::time(nullptr));
}

}  // namespace history
