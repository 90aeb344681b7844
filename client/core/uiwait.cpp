#include "core/uiwait.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <thread>

namespace core {
namespace {

int g_waits = 0;

// Drops what the user does while a request runs, instead of delivering it afterwards: a click queued up
// during a long wait must not act on the screen the reply has changed.
class InputSwallower final : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::Close:
                event->ignore();
                return true;
            default:
                return QObject::eventFilter(watched, event);
        }
    }
};

}  // namespace

bool IsWaitingWithoutInput() {
    return g_waits > 0;
}

void RunWithoutInput(const std::function<void()>& work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    InputSwallower swallower;
    application->installEventFilter(&swallower);
    const bool gui = qobject_cast<QApplication*>(application) != nullptr;
    if (gui) QApplication::setOverrideCursor(Qt::WaitCursor);
    ++g_waits;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: quits the loop once it runs, even when the work ended before the loop started.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    --g_waits;
    if (gui) QApplication::restoreOverrideCursor();
    application->removeEventFilter(&swallower);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace core
