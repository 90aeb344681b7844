#pragma once
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/appcontext.h"
#include "core/appfonts.h"
#include "core/basicdata.h"
#include "core/messageboxes.h"
#include "core/serverconnection.h"
#include "scriptedpeer.h"

namespace shell {
class MainWindow;
}

namespace testsupport {

struct ShownBox {
    QString text;
    core::BoxIcon icon;
    core::BoxButtons buttons;
};

// Records every box; Yes/No questions take the scripted answers in order, then Yes.
class RecordingBoxes final : public core::MessageBoxes {
  public:
    core::BoxAnswer Show(const QString& text, core::BoxIcon icon, core::BoxButtons buttons) override;
    std::vector<ShownBox> shown;
    std::deque<core::BoxAnswer> answers;
    QStringList Texts() const;
};

// A fresh folder that is the working directory while the object lives (the library reads
// "Trovanex.ini" from there).
class TempWorkFolder {
  public:
    TempWorkFolder();
    ~TempWorkFolder();
    std::string path() const { return path_.string() + "/"; }
    std::string IniPath() const { return path() + "Trovanex.ini"; }
    // Points the library at 127.0.0.1:port.
    void WriteServer(int port) const;
    std::string ReadIni() const;

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Runs the main window's login as the user would: remembered identifiers, then the dialog with
// branch "1000", the ID and the password typed, OK pressed. True when logged in.
bool LogInThroughDialog(shell::MainWindow& main, core::MessageBoxes& boxes,
                        const QString& password = QStringLiteral("pw"),
                        const QString& loginId = QStringLiteral("demo"));

// A demo login of the reference server through the dialog, then the basic data and the tabs.
bool LogInToReferenceServer(shell::MainWindow& main, core::MessageBoxes& boxes,
                            const QString& loginId = QStringLiteral("demo"));

class ScriptedPeer;

// How long a test waits for something the code under test should bring about in a moment: long enough
// for a loaded machine with sanitizers, short enough that a lost reply fails the test instead of leaving
// it to the test runner's time-out.
inline constexpr int kWaitMs = 10000;

// Runs the event loop until `done` holds; false when it did not within `deadlineMs`. For
// ASSERT_TRUE(WaitUntil(...)) << what was waited for.
bool WaitUntil(const std::function<bool()>& done, int deadlineMs = kWaitMs);

// Runs `act` on the next modal window of type T as soon as it is open; `act` must close it. For the
// dialogs that a screen runs with exec(). A window that does not open within the deadline fails the test.
template <typename T>
void OnNextModal(std::function<void(T*)> act, int deadlineMs = kWaitMs) {
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(5);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, act, waited, deadlineMs] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(window);
        } else if (waited->hasExpired(deadlineMs)) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " opened within " << deadlineMs
                          << " ms";
        }
    });
    poll->start();
}

// Runs `act` once `ready` holds, checking every few milliseconds while the event loop runs; the check
// ends with `context`. When `ready` does not hold within the deadline the test fails and a dialog given
// as `context` is rejected, so that the exec() waiting for `act` returns.
inline void WhenReady(QObject* context, std::function<bool()> ready, std::function<void()> act,
                      int deadlineMs = kWaitMs) {
    auto* poll = new QTimer(context);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, context, [poll, ready, act, waited, deadlineMs, context] {
        if (ready()) {
            poll->stop();
            poll->deleteLater();
            act();
        } else if (waited->hasExpired(deadlineMs)) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "waited " << deadlineMs << " ms in " << context->metaObject()->className()
                          << " for a state that never came";
            if (auto* dialog = qobject_cast<QDialog*>(context)) dialog->reject();
        }
    });
    poll->start(5);
}

// The controls under `root` that a user can reach with the keyboard but a screen reader cannot name
// (class and object name of each). An editor that hands its focus on to its spin box (its focus proxy) is
// named by that spin box.
std::vector<std::string> UnnamedControls(QWidget* root);

// A work folder and recorded message boxes, with a login of the main window against a scripted peer.
class LoginFixture : public ::testing::Test {
  protected:
    void LogIn(ScriptedPeer& peer, shell::MainWindow& main);

    TempWorkFolder folder_;
    RecordingBoxes boxes_;
};

// What a screen gets from the main window, without the main window: a connection logged in to a
// scripted peer, a session, code tables the test fills, fonts and a work folder.
class ScreenFixture : public ::testing::Test {
  protected:
    // Starts the peer with the login reply fields given (field 2 "1000", 4 "demo" unless given) and
    // logs in.
    void Start(ScriptedPeer::Script script, std::vector<std::pair<int, std::string>> sessionFields = {});
    static ScriptedPeer::Script Answer(char status, std::string text);
    // A code table of (code, name) rows, names given in UTF-8.
    static std::unique_ptr<core::CodeTable> Table(
        const std::vector<std::pair<const char*, const char*>>& rows);

    TempWorkFolder folder_;
    RecordingBoxes boxes_;
    core::ServerConnection server_{boxes_};
    std::unique_ptr<ScriptedPeer> peer_;
    LoginInfo login_{};
    SessionRecord session_{};
    core::BasicData tables_;
    core::AppFonts fonts_ = core::MakeAppFonts();
    core::AppContext context_{login_, session_, tables_, boxes_, server_, fonts_, folder_.path()};
};

}  // namespace testsupport
