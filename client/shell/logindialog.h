#pragma once
// The login dialog: branch code, user ID, password; OK logs in through the library and keeps the dialog
// open with the typed values when the server says no.
#include <QDialog>

#include "core/loginstate.h"
#include "core/messageboxes.h"
#include "core/serverconnection.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace shell {

class LoginDialog final : public QDialog {
    Q_OBJECT
  public:
    LoginDialog(core::ServerConnection& server, core::LoginState& state, core::MessageBoxes& boxes,
                QWidget* parent = nullptr);

    QLineEdit* branchEdit() const { return branch_; }
    QLineEdit* loginIdEdit() const { return loginId_; }
    QLineEdit* passwordEdit() const { return password_; }
    QCheckBox* saveIdsBox() const { return saveIds_; }

  public slots:
    // True when logged in (the dialog is then accepted).
    bool OnOK();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    core::ServerConnection& server_;
    core::LoginState& state_;
    core::MessageBoxes& boxes_;
    QLineEdit* branch_;
    QLineEdit* loginId_;
    QLineEdit* password_;
    QCheckBox* saveIds_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace shell
