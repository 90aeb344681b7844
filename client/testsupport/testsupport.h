#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/messageboxes.h"

namespace app {
class CMerintaDlg;
}

namespace testsupport {

struct ShownBox {
    QString text;
    app::BoxIcon icon;
    app::BoxButtons buttons;
};

// Records every box; Yes/No questions take the scripted answers in order, then Yes.
class RecordingBoxes final : public app::MessageBoxes {
  public:
    app::BoxAnswer Show(const QString& text, app::BoxIcon icon, app::BoxButtons buttons) override;
    std::vector<ShownBox> shown;
    std::deque<app::BoxAnswer> answers;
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
// branch "1000", ID "demo" and a password typed, OK pressed. True when logged in.
bool LogInThroughDialog(app::CMerintaDlg& main, app::MessageBoxes& boxes);

class ScriptedPeer;

// A work folder and recorded message boxes, with a login of the main window against a scripted peer.
class LoginFixture : public ::testing::Test {
  protected:
    void LogIn(ScriptedPeer& peer, app::CMerintaDlg& main);

    TempWorkFolder folder_;
    RecordingBoxes boxes_;
};

}  // namespace testsupport
