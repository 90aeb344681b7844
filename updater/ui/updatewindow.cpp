/*
 * Drives the update progress window while a worker thread does the update. showEvent starts the
 * worker once and hands it this window as its UpdateView. The worker's calls arrive on its own
 * thread, so each one posts a queued call to the window's thread instead of touching widgets.
 * Progress values sit in atomics, with at most one redraw pending. Finish joins the worker and
 * closes rejected if a cancel was asked for.
 */
#include "updatewindow.h"

#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace updater {
namespace {

// The window's layout was drawn in dialog units of the "System" font: 2 pixels a unit either way.
QRect Dlu(int x, int y, int w, int h) {
    // Dlu(7, 30, 250, 6) becomes a 500 by 12 pixel bar at 14, 60.
    return QRect(x * 2, y * 2, w * 2, h * 2);
}

int ClampToInt(std::int64_t v) {
    // Negative values become 0, and sizes beyond int become INT_MAX.
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT_MAX));
}

void SetElided(QLabel* label, const QString& text) {
    label->setToolTip(text);
    // The tool tip keeps the full text, while the label shows it elided in the middle to fit its
    // width.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
}

}  // namespace

UpdateWindow::UpdateWindow(UpdateCheck& app, UpdateLog& log, Sleeper& sleeper, MessageBoxes& boxes,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      app_(app),
      log_(log),
      sleeper_(sleeper),
      boxes_(boxes) {
    setWindowTitle(QStringLiteral("트로바넥스 업데이트"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setFixedSize(264 * 2, 51 * 2);

    caption_ = new QLabel(QStringLiteral("업데이트 중입니다. 잠시만 기다려 주십시오."), this);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setGeometry(Dlu(7, 7, 173, 8));
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("counter"));
    counter_->setGeometry(Dlu(173, 7, 84, 8));
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setGeometry(Dlu(7, 20, 250, 8));
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_->setWordWrap(false);
    overallBar_ = new QProgressBar(this);
    overallBar_->setObjectName(QStringLiteral("overall"));
    overallBar_->setGeometry(Dlu(7, 30, 250, 6));
    fileBar_ = new QProgressBar(this);
    fileBar_->setObjectName(QStringLiteral("file"));
    fileBar_->setGeometry(Dlu(7, 38, 250, 6));
    for (QProgressBar* bar : {overallBar_, fileBar_}) {
        bar->setTextVisible(false);
        // A 0..0 range draws a busy indicator until real ranges are set.
        bar->setRange(0, 0);
        bar->setValue(0);
    }

    caption_->setText(QString::fromStdString(app_.ListCaption()) +
                      QStringLiteral(" 파일을 업데이트 합니다."));
    // A total of 0 would leave a busy bar, so the maximum is at least 1.
    overallBar_->setRange(0, std::max(1, ClampToInt(app_.TotalSize())));
    overallBar_->setValue(0);
    fileBar_->setRange(0, 1);
    fileBar_->setValue(0);
    // Names from the update server's list are shown as written, never as markup.
    for (QLabel* label : {caption_, counter_, status_}) label->setTextFormat(Qt::PlainText);
    // The caption and the counter share a line; the counter is drawn over the caption's tail.
    counter_->raise();
}

UpdateWindow::~UpdateWindow() {
    // The job holds references into this window, so the window waits for the worker before it
    // goes.
    if (worker_.joinable()) worker_.join();
}

QString UpdateWindow::CounterText() const {
    return counterText_;
}
QString UpdateWindow::StatusText() const {
    return statusText_;
}

void UpdateWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Assigning over a joinable std::thread would terminate the program.
    if (worker_.joinable()) return;
    worker_ = std::thread([this] {
        UpdateJob job{app_, versionFileName_, baseUrl_, cancel_, *this, log_, sleeper_, boxes_};
        UpdateThreadProc(job);
    });
}

void UpdateWindow::ShowTexts(const std::string& counter, const std::string& status) {
    QMetaObject::invokeMethod(
        this,
        [this, c = QString::fromStdString(counter), s = QString::fromStdString(status)] {
            counterText_ = c;
            statusText_ = s;
            SetElided(counter_, c);
            SetElided(status_, s);
        },
        Qt::QueuedConnection);
}

void UpdateWindow::SetOverallPosition(std::int64_t position) {
    overall_.store(position);
    PostProgress();
}

void UpdateWindow::SetFileRange(std::int64_t maximum) {
    fileMax_.store(maximum);
    file_.store(0);
    PostProgress();
}

void UpdateWindow::SetFilePosition(std::int64_t position) {
    file_.store(position);
    PostProgress();
}

// Progress comes with every piece of a download; one pending update at a time is enough for the eye.
void UpdateWindow::PostProgress() {
    // If a redraw is already queued, this call only updates the atomics, and that redraw will read
    // them.
    if (progressPosted_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this, [this] { ApplyProgress(); }, Qt::QueuedConnection);
}

void UpdateWindow::ApplyProgress() {
    // Clearing the flag before reading means a store racing with this redraw queues another one
    // rather than being lost.
    progressPosted_.store(false);
    // A listed size smaller than the file only fills the bar.
    const int overallMax = overallBar_->maximum();
    overallBar_->setValue(std::min(overallMax, ClampToInt(overall_.load())));
    // A file size of 0 still gives a 0..1 range, so the bar shows empty rather than busy.
    const int fileMax = std::max(1, ClampToInt(fileMax_.load()));
    fileBar_->setRange(0, fileMax);
    fileBar_->setValue(std::min(fileMax, ClampToInt(file_.load())));
}

void UpdateWindow::Close() {
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
}

void UpdateWindow::Finish() {
    if (worker_.joinable()) worker_.join();
    // Only reject, which stores 1, leads to Rejected.
    done(cancel_.load() == 1 ? QDialog::Rejected : QDialog::Accepted);
}

}  // namespace updater
