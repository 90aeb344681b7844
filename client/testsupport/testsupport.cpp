/*
 * These are the shared test helpers. A global gtest environment owns the single QApplication.
 * WaitUntil pumps events until a condition holds. UnnamedControls lists controls without an
 * accessible name. RecordingBoxes records message boxes and answers them from a queue.
 * TempWorkFolder becomes the current directory while it lives. The login helpers and fixtures
 * first write the server's port into the folder's ini with WriteServer and then log in through the
 * real LoginDialog or connection.
 */
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include <QLineEdit>

#include "core/appfonts.h"
#include "platform/cp949.h"
#include "platform/profile.h"
#include "scriptedpeer.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"

namespace testsupport {
namespace {

// One QApplication for the whole test program, made before the first test and gone after the last.
class QtEnvironment final : public ::testing::Environment {
  public:
    // argc and argv are static because QApplication needs them to stay valid for as long as it
    // lives.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "client_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        core::InstallFontSubstitutes();
    }
    // Resetting here destroys the application before static destruction begins.
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};

// gtest takes ownership of the environment. Registering it during static initialisation makes
// SetUp run before the first test.
[[maybe_unused]] auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

// done is checked before each pump, so a condition that already holds returns at once without
// processing events. Each pump lasts at most 10 ms, so the deadline is checked often.
bool WaitUntil(const std::function<bool()>& done, int deadlineMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.hasExpired(deadlineMs)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::vector<std::string> UnnamedControls(QWidget* root) {
    std::vector<std::string> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Only enabled controls that Tab can reach and that are visible under root are checked.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(root) || !w->isEnabled()) continue;
        if (w->focusProxy() && w->focusProxy() != w) continue;  // the proxy is the control that is read
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // The accessible interface's name is preferred. accessibleName is used only when no
        // interface exists.
        const QString name = a ? a->text(QAccessible::Name) : w->accessibleName();
        if (name.trimmed().isEmpty())
            out.push_back(std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() +
                          "\"");
    }
    return out;
}

core::BoxAnswer RecordingBoxes::Show(const QString& text, core::BoxIcon icon, core::BoxButtons buttons) {
    shown.push_back({text, icon, buttons});
    // OK-only boxes always answer Ok. Other boxes take the next queued answer, or Yes when the
    // queue is empty.
    if (buttons == core::BoxButtons::Ok) return core::BoxAnswer::Ok;
    if (answers.empty()) return core::BoxAnswer::Yes;
    const core::BoxAnswer a = answers.front();
    answers.pop_front();
    return a;
}

QStringList RecordingBoxes::Texts() const {
    QStringList out;
    for (const auto& b : shown) out << b.text;
    return out;
}

TempWorkFolder::TempWorkFolder() {
    std::random_device rd;
    // Two random numbers in the name keep separate test programs from sharing a folder.
    path_ = std::filesystem::temp_directory_path() /
            ("zelvorin-client-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    // Relative paths used by the code under test land in this folder until the destructor restores
    // the previous directory.
    std::filesystem::current_path(path_);
}

TempWorkFolder::~TempWorkFolder() {
    std::error_code ec;
    // The error_code overloads keep the destructor from throwing if the folder is already gone.
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempWorkFolder::WriteServer(int port) const {
    platform::WriteProfileString(IniPath(), "CONNECT", "IP", "127.0.0.1");
    platform::WriteProfileString(IniPath(), "CONNECT", "PORT", std::to_string(port));
}

std::string TempWorkFolder::ReadIni() const {
    // The file is read in binary mode, so CP949 bytes and line ends are compared exactly as
    // stored.
    std::ifstream in(IniPath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The helper stops at OnOK. Callers decide whether to call FinishLogin.
bool LogInThroughDialog(shell::MainWindow& main, core::MessageBoxes& boxes, const QString& password,
                        const QString& loginId) {
    main.LoadSavedLogin();
    shell::LoginDialog dlg(main.server(), main.loginState(), boxes);
    dlg.branchEdit()->setText(QStringLiteral("1000"));
    dlg.loginIdEdit()->setText(loginId);
    dlg.passwordEdit()->setText(password);
    return dlg.OnOK();
}

bool LogInToReferenceServer(shell::MainWindow& main, core::MessageBoxes& boxes, const QString& loginId) {
    // "demo1234" is the reference server's demo password, the same one used in server_test.
    if (!LogInThroughDialog(main, boxes, QStringLiteral("demo1234"), loginId)) return false;
    main.FinishLogin();
    return true;
}

void LoginFixture::LogIn(ScriptedPeer& peer, shell::MainWindow& main) {
    folder_.WriteServer(peer.port());
    ASSERT_TRUE(LogInThroughDialog(main, boxes_)) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
}

void ScreenFixture::Start(ScriptedPeer::Script script,
                          std::vector<std::pair<int, std::string>> sessionFields) {
    auto has = [&](int n) {
        for (const auto& f : sessionFields)
            if (f.first == n) return true;
        return false;
    };
    // Session fields 2 and 4 default to "1000" and "demo" only when the caller did not supply
    // them.
    if (!has(2)) sessionFields.push_back({2, "1000"});
    if (!has(4)) sessionFields.push_back({4, "demo"});
    peer_ = std::make_unique<ScriptedPeer>(ScriptedPeer::SessionReply(sessionFields), std::move(script));
    folder_.WriteServer(peer_->port());
    // The login and session are filled by hand because the connection is made without any dialog.
    // Session field 2 is fields[1].
    std::snprintf(login_.version, sizeof login_.version, "14031");
    std::snprintf(login_.loginId, sizeof login_.loginId, "demo");
    std::snprintf(login_.password, sizeof login_.password, "pw");
    std::snprintf(session_.fields[1], sizeof session_.fields[1], "1000");
    ASSERT_TRUE(server_.Connect(login_, session_)) << server_.LastError();
}

// The returned script gives the same reply to every request.
ScriptedPeer::Script ScreenFixture::Answer(char status, std::string text) {
    return [status, text](std::size_t, const PeerRequest&) { return PeerReply{false, status, text}; };
}

std::unique_ptr<core::CodeTable> ScreenFixture::Table(
    const std::vector<std::pair<const char*, const char*>>& rows) {
    std::vector<core::CodeEntry> entries;
    for (const auto& [code, name] : rows) {
        core::CodeEntry e;
        e.code = code;
        e.name = platform::Cp949(name);
        // The fields hold the code and then the name, with the name already converted to CP949.
        e.fields = {e.code, e.name};
        entries.push_back(e);
    }
    return std::make_unique<core::CodeTable>(std::move(entries));
}

}  // namespace testsupport
