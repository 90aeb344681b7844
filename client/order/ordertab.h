#pragma once
// The "주문접수" tab: the order being prepared, the pop-ups that fill it, the fee inquiry and the order
// submission. What the user enters is kept in a draft file as they go, so that nothing is lost when the
// program or the connection ends before the order is sent.
#include <QWidget>
#include <array>

#include "core/appcontext.h"
#include "order/orderform.h"
#include "order/placedorder.h"
#include "order/repeatorder.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace order {

// Seen by the user: the name a failure box shows ("Error: <name> <request>"), kept as it always was.
inline constexpr const char* kOrderMethod = "CTab1Order::OnBnClickedButtonOrder";

class ButtonGroupRow;
class ElidedLabel;

class OrderTab final : public QWidget {
    Q_OBJECT
  public:
    OrderTab(core::AppContext& context, QWidget* parent);

    const OrderForm& form() const { return form_; }
    ButtonGroupRow* row(Row r) const { return rows_[static_cast<std::size_t>(r)]; }
    QLineEdit* originEdit() const { return originEdit_; }
    QLineEdit* destinationEdit() const { return destinationEdit_; }
    QLineEdit* edit(const QString& accessibleName) const;
    QPlainTextEdit* messageEdit() const { return message_; }
    QCheckBox* reserveBox() const { return reserve_; }
    QDateEdit* dateEdit() const { return date_; }
    QLineEdit* timeEdit() const { return time_; }
    QPushButton* button(const QString& text) const;
    QLabel* idLabel() const { return idLabel_; }
    QLabel* reservationPassedLabel() const { return reservationPassed_; }
    // The lines under the place edits that name the chosen places.
    ElidedLabel* placeLine(bool origin) const { return origin ? originLine_ : destinationLine_; }
    std::string DraftPath() const;

    // The operations behind the buttons and keys, for the tests and the screens tool.
    void ChooseInRow(Row row, int index);
    // The choice of a row moved with the arrow keys: taken without the pop-up a press may open.
    void OnGroupMoved(Row row, int index);
    void FindPlace(bool origin);
    void PickPlace(bool origin);
    void OpenClientBook();
    // Puts a client of the client book into the form as its origin or destination.
    void UseClient(bool origin, const clients::ClientEntry& client);
    void PickTerminal();
    void SetReservation(bool on);
    void PickReservationTime();
    void AskFee();
    void PlaceOrder();
    // "다시 주문": the form of a past order, its places found with the place search or chosen by the
    // user; nothing is sent until the user orders.
    void RepeatOrder(const PastOrder& past);
    // What the tab says about a repeated order it could not fill in whole; hidden otherwise.
    QLabel* repeatNoticeLabel() const { return repeatNotice_; }
    // Writes the draft now (it is otherwise written shortly after each change).
    void SaveDraftNow();
    // The confirmation of an order: the written lines and, when the server can tell it, the expected fee
    // of the chosen vehicle.
    QString ConfirmationQuestion();

    // The box after an order whose reply was lost: it may or may not have been received.
    static constexpr const char* kOrderUnconfirmedText =
        "주문을 보냈으나 서버의 응답을 받지 못했습니다.\n"
        "주문이 접수되었을 수도 있고 접수되지 않았을 수도 있습니다.\n"
        "다시 주문하기 전에 접수이력에서 확인해 주십시오.\n\n"
        "오늘의 접수이력을 여시겠습니까?";

  signals:
    // The user wants to see today's orders (after an order whose reply was lost).
    void todaysOrdersRequested();
    // The server accepted an order.
    void orderPlaced(const order::PlacedOrder& placed);
    // The user wants to send a file of orders ("일괄 접수").
    void batchImportRequested();

  public:
    // The orderer's texts and, while the origin is still the base place, the origin again from the
    // session: a change on the account tab shows here without a new login.
    void RefreshFromSession();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildScreen();
    void ShowForm();
    // Shows whether a set reservation lies in the past.
    void ShowReservationState();
    // The chosen places' names and addresses under the place edits and in their tooltips.
    void ShowPlaceLines();
    // The form's texts into their edits (a restored draft, a repeated order).
    void ShowFormTexts();
    void ScheduleDraftSave();
    // The typed texts into the form; false (after telling the user) when one cannot be sent.
    bool TakeTypedTexts(bool tell);
    // The expected fee of the chosen vehicle, when the server can tell it; CP949 line or empty.
    std::string FeeLine();
    void TellOrderUnconfirmed();
    // The place of a repeated order: the one search result that is the row's place, else the user's pick
    // in the place search opened with the row's name. False when neither gave one.
    bool ResolvePlace(bool origin, const std::string& name, const std::string& address);
    void ShowRepeatNotice();

    core::AppContext& context_;
    OrderForm form_;
    bool restoring_ = false;
    bool originIsBase_ = false;

    QLabel* idLabel_;
    // 주문자, 부서명, 전화번호, 핸드폰, in the order of kOrdererFields.
    std::array<QLineEdit*, kOrdererFields> ordererEdits_{};
    std::array<bool, kOrdererFields> ordererEdited_{};
    // The text the base place put into the 출발지 edit; anything else there was typed.
    QString baseOriginShown_;
    QLineEdit* securityMemo_;
    QLineEdit* originEdit_;
    QLineEdit* destinationEdit_;
    QPushButton* originButton_;
    QPushButton* destinationButton_;
    ElidedLabel* originLine_;
    ElidedLabel* destinationLine_;
    std::array<ButtonGroupRow*, kRowCount> rows_{};
    QPlainTextEdit* message_;
    QLineEdit* goodsName_;
    QLineEdit* regular_;
    QLineEdit* remarks_;
    QCheckBox* reserve_;
    QDateEdit* date_;
    QLineEdit* time_;
    QPushButton* timeButton_;
    QLabel* reservationPassed_;
    QTimer* draftTimer_;
    QLabel* repeatNotice_;
    bool originUnresolved_ = false;
    bool destinationUnresolved_ = false;
    std::vector<std::string> repeatNotTaken_;
};

}  // namespace order
