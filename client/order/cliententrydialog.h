#pragma once
// "출발지 선택" / "도착지 선택": edits the order's origin or destination, either from the client book or
// from typed details and a place found by name. Nothing goes to the server from here.
#include <QDialog>
#include <array>

#include "clients/cliententry.h"
#include "core/appcontext.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace order {

class ClientEntryDialog final : public QDialog {
    Q_OBJECT
  public:
    enum Mode { kOrigin = 0, kDestination = 1 };

    // record is written only on "확인", and only with what the user changed; the dialog's top-left corner
    // goes to (left + 10, top).
    ClientEntryDialog(core::AppContext& context, Mode mode, clients::ClientEntry& record, int left, int top,
                      QWidget* parent = nullptr);

    // "+" beside 회사명: a client from the client book.
    void PickClient();
    // "+" beside the place: a place found by name.
    void PickPlace();
    void ClearEntry();
    void Confirm();

    // The nine edits: 회사명, 거래처명, 부서, 전화 1, 전화 2, 내선, the place, 상세지명, 메모.
    QLineEdit* edit(int i) const { return edits_[static_cast<std::size_t>(i)]; }
    QLabel* placeLabel() const { return placeLabel_; }
    const clients::ClientEntry& working() const { return working_; }
    QPushButton* button(const QString& text) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ShowEntry(const clients::ClientEntry& entry);
    void ShowText(std::size_t edit, const std::string& cp949);

    core::AppContext& context_;
    clients::ClientEntry& record_;
    // Starts as the caller's record, so that a place nobody touched goes back unchanged.
    clients::ClientEntry working_;
    std::array<QLineEdit*, 9> edits_{};
    // What each edit was given, as text and as the bytes it came from: an edit the user left alone gives
    // those bytes back, even where they are not characters CP949 could make again.
    std::array<QString, 9> shownTexts_;
    std::array<std::string, 9> shownBytes_;
    QLabel* placeLabel_;
};

}  // namespace order
