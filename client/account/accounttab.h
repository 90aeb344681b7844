#pragma once
// The "고객정보" tab: the logged-in user's own account record, changed and sent back to the server after
// a confirmation; on success the session takes the new values, so the other tabs follow at once.
#include <QWidget>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "account/accountform.h"
#include "clients/cliententry.h"
#include "core/appcontext.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace account {

class AccountTab final : public QWidget {
    Q_OBJECT
  public:
    AccountTab(core::AppContext& context, QWidget* parent);

    // "확인": confirm and send.
    void SaveAccount();
    // "취소": every field again from the session (a base place chosen before stays chosen).
    void OnCancel();
    // "+" beside 기준동, or Enter in it (with its text).
    void PickBasePlace(const QString& text = {});

    QLineEdit* edit(const QString& label) const;
    QPlainTextEdit* addressEdit() const { return address_; }
    QPlainTextEdit* memoEdit() const { return memo_; }
    QComboBox* bankBox() const { return bank_; }
    QCheckBox* dispatchBox() const { return dispatchSms_; }
    QCheckBox* adBox() const { return adSms_; }
    const clients::ClientEntry& chosenPlace() const { return place_; }
    // What the password confirmation asks; tests answer it.
    std::function<std::optional<QString>()> askPasswordAgain;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Load();
    // Shows session bytes in an edit and remembers them, so that a field the user leaves alone goes back
    // as it came, even when it is no valid CP949.
    void Show(const QString& label, std::string_view bytes);
    // The edits as CP949; nullopt after telling the user which field holds what cannot be sent.
    std::optional<AccountValues> Read();

    core::AppContext& context_;
    std::map<QString, QLineEdit*> edits_;
    QPlainTextEdit* address_;
    QPlainTextEdit* memo_;
    QComboBox* bank_;
    QCheckBox* dispatchSms_;
    QCheckBox* adSms_;
    clients::ClientEntry place_;
    // Per field: the text shown and the bytes it was shown from.
    std::map<QString, std::pair<QString, std::string>> shown_;
    // The bank list position the user chose since the last load; none while the list shows the session's.
    std::optional<int> bankChosen_;
};

// The small dialog that asks for a changed password a second time; nullopt when cancelled.
std::optional<QString> AskPasswordAgain(QWidget* parent);

}  // namespace account
