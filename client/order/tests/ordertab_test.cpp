// The order tab and its dialogs against a scripted server.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <memory>

#include "clients/clientbookdialog.h"
#include "core/qtmessageboxes.h"
#include "core/sessionfields.h"
#include "order/buttongrouprow.h"
#include "order/cargooptionspopup.h"
#include "order/choicepopup.h"
#include "order/cliententrydialog.h"
#include "order/elidedlabel.h"
#include "order/orderdraft.h"
#include "order/ordertab.h"
#include "order/placesearchdialog.h"
#include "order/terminalpickupdialog.h"
#include "order/timepickerpopup.h"
#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/services.h"
#include "testsupport.h"

namespace order {
namespace {

using namespace clients::client_field;
using platform::Cp949;
using testsupport::OnNextModal;
using testsupport::PeerReply;
using testsupport::PeerRequest;
using testsupport::ScriptedPeer;

// Two place rows for the search reply, sent with number 12 (교대역, P200) first and 7 (역삼역) second.
// The tests expect the dialog to list them by place number, so row 0 is 역삼역 and row 1 is 교대역. The
// last two columns are read differently by the order form and the client entry dialog, as the
// mapping checks below show.
const std::string kPlaces =
    ScriptedPeer::Rows({{"12", "T", "P200", Cp949("서울"), Cp949("서초구"), Cp949("서초동"), Cp949("교대역"),
                         "02-3000", "127.0140", "37.4934"},
                        {"7", "T", "P201", Cp949("서울"), Cp949("강남구"), Cp949("역삼동"), Cp949("역삼역"),
                         "02-3001", "127.0365", "37.5006"}});
// One client row, used by the client book tests. Its address is long on purpose, so the
// destination line under the edit has to be cut short with "…" in the 410-pixel-wide tab.
const std::string kClients =
    ScriptedPeer::Rows({{Cp949("한빛상사"), Cp949("김철수"), Cp949("총무"), "02-700-1000", "", "", "P300",
                         Cp949("서울"), Cp949("강남구"), Cp949("논현동"), Cp949("논현주민센터"),
                         Cp949("학동로 12 한빛빌딩 본관 3층 총무팀 사무실"), "127.03", "37.51", ""}});
// One fee row: the origin and destination names, then six amounts. The fee inquiry shows each
// amount on its own line, and the confirmation shows the first amount, 12000, as "12,000 원".
const std::string kFees = ScriptedPeer::Rows(
    {{Cp949("역삼역"), Cp949("교대역"), "12000", "20000", "25000", "40000", "9000", "7000"}});

// Types text as a keyboard does, Korean included (QTest::keyClicks takes ASCII only).
void Type(QWidget* widget, const QString& text) {
    // Each character goes out as its own KeyPress with key code 0, so the widget inserts the
    // event's text and no key binding can fire. No KeyRelease is sent, which is enough for the
    // line and text edits here.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Presses keys where the focus is, as a user does, and counts them; typed characters are counted apart.
struct Keyboard {
    // The count goes up before the click, so a key that opens a modal is already counted while the
    // modal's handler presses further keys.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        // An ASSERT in a void member returns only from Press. The test goes on with the key unsent
        // and the failure recorded.
        ASSERT_NE(focus, nullptr) << "no control has the focus for key " << key;
        ++presses;
        QTest::keyClick(focus, key, modifiers);
    }
    // Unlike Press, this doesn't add to presses. It adds the number of UTF-16 units to typed, so
    // "교대역" counts 3.
    void Type(const QString& text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no control has the focus for " << text.toStdString();
        order::Type(focus, text);
        typed += static_cast<int>(text.size());
    }
    // Key presses so far, including those made from inside modal handlers that share this object
    // by reference.
    int presses = 0;
    // Characters typed through Type, kept apart so that the press limit measures navigation and
    // not text.
    int typed = 0;
};

// The focused control as a screen reader names it.
std::string Focused() {
    // The names returned here are the strings the tab-order and keyboard tests compare against,
    // such as "차량종류 다마스".
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return "(no focus)";
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(focus);
    // Prefers the accessible interface's Name, which a screen reader would read. If Qt gives no
    // interface, it falls back to the widget's accessibleName.
    return (a ? a->text(QAccessible::Name) : focus->accessibleName()).toStdString();
}

// Shows a window and makes it the active one, as a click on it would.
bool ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    // False if the window doesn't become active before QTest's timeout, so callers wrap this in
    // ASSERT_TRUE rather than go on sending keys to nothing.
    return QTest::qWaitForWindowActive(&window);
}

// The server of these tests: places, fees and clients, and orders answered as `orders` says.
ScriptedPeer::Script Server(PeerReply orders) {
    // The request index is ignored, so every request of a type gets the same reply however often
    // it comes. `orders` is captured by value, so the script outlives the call that built it.
    return [orders](std::size_t, const PeerRequest& r) {
        switch (r.type) {
            case protocol::frametype::kPlaceSearch:
                return PeerReply{false, 'S', kPlaces};
            case protocol::frametype::kFee:
                return PeerReply{false, 'S', kFees};
            case protocol::frametype::kClients:
                return PeerReply{false, 'S', kClients};
            case protocol::frametype::kOrder:
                // The only reply a test chooses. The default in StartWith answers "1" then "42",
                // and 42 is the order number the success box shows.
                return orders;
            default:
                // Any other frame type gets a reply with a single "0" field.
                return PeerReply{false, 'S', "0\x01"};
        }
    };
}

// Each test calls StartWith, or Start directly, before building a tab. The session fields, the
// code tables and the scripted server must all exist before OrderTab's constructor reads them.
class OrderTabTest : public testsupport::ScreenFixture {
  protected:
    // The default order reply is a success whose second field, 42, appears as "주문번호: 42".
    void StartWith(PeerReply orders = {false, 'S',
                                       "1\x01"
                                       "42\x01"}) {
        // Session fields by number, as the tests use them. 1 and 3 lead the order and fee
        // requests. 7 is the department and 8 the orderer. 13 is the payment name, whose 카드
        // selects payment button 1. 15 and 18 to 22 make up the base origin: code, areas, name and
        // address. 23 is the read-only security memo.
        Start(Server(orders), {{1, "K1"},
                               {3, "C1"},
                               {7, Cp949("총무팀")},
                               {8, Cp949("김민준")},
                               {9, "02-555"},
                               {12, "010-1"},
                               {13, Cp949("카드")},
                               {15, "P100"},
                               {16, "37.5"},
                               {17, "127.0"},
                               {18, Cp949("서울")},
                               {19, Cp949("강남구")},
                               {20, Cp949("역삼동")},
                               {21, Cp949("역삼역")},
                               {22, Cp949("서울 강남구 테헤란로 1")},
                               {23, Cp949("비밀메모")}});
        // Three route types against six buttons per row: buttons 3 to 5 and the "…" button stay
        // hidden.
        tables_.Set(core::BasicTable::RouteType, Table({{"1", "편도"}, {"2", "왕복"}, {"3", "경유"}}));
        // Five vehicle types. Index 3 (화물) is the one that opens the cargo pop-up, and the codes,
        // such as 18801, are what the order body carries.
        tables_.Set(core::BasicTable::VehicleType, Table({{"18801", "오토바이"},
                                                          {"18802", "다마스"},
                                                          {"18803", "라보"},
                                                          {"18804", "화물"},
                                                          {"18805", "지하철"}}));
        // Eight goods types: six fit on the buttons, and the seventh and eighth, 가구 and 기타, are
        // reached through "…".
        tables_.Set(core::BasicTable::GoodsType, Table({{"1", "서류"},
                                                        {"2", "소화물"},
                                                        {"3", "박스"},
                                                        {"4", "중량물"},
                                                        {"5", "꽃"},
                                                        {"6", "음식"},
                                                        {"7", "가구"},
                                                        {"8", "기타"}}));
        // The codes skip 2. The order body carries the code, "3" for 카드, not the button index 1.
        tables_.Set(core::BasicTable::PaymentType, Table({{"1", "현금"}, {"3", "카드"}}));
        // Options listed by the cargo pop-up that opens on 화물. The form stores the chosen row
        // index, not the code.
        tables_.Set(core::BasicTable::VehicleKind1, Table({{"1", "1톤"}, {"2", "2.5톤"}}));
        tables_.Set(core::BasicTable::VehicleKind2, Table({{"1", "카고"}, {"2", "탑차"}}));
    }
    // Picks 교대역 (P200) as the destination through the place search, as the user does.
    void PickDestination(OrderTab& tab) {
        // Registers a handler for the next modal PlaceSearchDialog before the key that opens it.
        // It waits until both rows have arrived, then takes row 1, which is 교대역 under the
        // by-number order.
        OnNextModal<PlaceSearchDialog>([](PlaceSearchDialog* poi) {
            testsupport::WhenReady(
                poi, [poi] { return poi->listControl()->model()->rowCount() == 2; },
                [poi] { poi->Choose(1); });
        });
        tab.destinationEdit()->setText(QStringLiteral("교대역"));
        // Return in the destination edit opens the place search modally, so this call returns only
        // after the handler has chosen.
        QTest::keyClick(tab.destinationEdit(), Qt::Key_Return);
        // Because ASSERT_EQ sits in a void helper, a failure here ends only the helper. The
        // calling test keeps running and reports its own failures too.
        ASSERT_EQ(tab.form().destination[kPlaceCode], "P200");
    }
    // Filters the requests the peer recorded by frame type, keeping the order they were sent in.
    // The counts the tests check rely on that order.
    std::vector<PeerRequest> Sent(std::uint8_t type) const {
        std::vector<PeerRequest> out;
        for (const auto& r : peer_->Requests())
            if (r.type == type) out.push_back(r);
        return out;
    }
};

TEST_F(OrderTabTest, OpensFilledFromTheSessionWithRowsForShortAndLongTables) {
    StartWith();
    OrderTab tab(context_, nullptr);
    // "demo" comes from the fixture's login, not from the session fields set in StartWith.
    EXPECT_EQ(tab.idLabel()->text(), QStringLiteral("ID : demo"));
    EXPECT_EQ(tab.edit(QStringLiteral("주문자"))->text(), QStringLiteral("김민준"));
    EXPECT_EQ(tab.edit(QStringLiteral("부서명"))->text(), QStringLiteral("총무팀"));
    EXPECT_EQ(tab.edit(QStringLiteral("핸드폰"))->text(), QStringLiteral("010-1"));
    EXPECT_EQ(tab.edit(QStringLiteral("보안메모"))->text(), QStringLiteral("비밀메모"));
    EXPECT_TRUE(tab.edit(QStringLiteral("보안메모"))->isReadOnly());
    EXPECT_EQ(tab.originEdit()->text(), QStringLiteral("역삼역"));

    ButtonGroupRow* route = tab.row(Row::Route);
    EXPECT_EQ(route->button(2)->text(), QStringLiteral("경유"));
    // Route has three names, so the fourth button is hidden. isVisibleTo works on a tab that was
    // never shown.
    EXPECT_FALSE(route->button(3)->isVisibleTo(&tab)) << "buttons past a short table are hidden";
    EXPECT_FALSE(route->moreButton()->isVisibleTo(&tab));
    EXPECT_TRUE(route->button(0)->isChecked());
    // The session's payment name 카드 matches table code 3, which is the row's second button, index
    // 1.
    EXPECT_TRUE(tab.row(Row::Payment)->button(1)->isChecked()) << "the session's payment name";
    EXPECT_FALSE(tab.row(Row::Payment)->button(0)->isChecked());
    ButtonGroupRow* goods = tab.row(Row::Goods);
    EXPECT_TRUE(goods->button(5)->isVisibleTo(&tab));
    EXPECT_TRUE(goods->moreButton()->isVisibleTo(&tab)) << "entries past the sixth are reachable";
    // The pop-up lists only the entries past the sixth: 가구 and 기타. Clicking item 1 picks 기타, the
    // eighth entry, index 7.
    OnNextModal<ChoicePopup>([](ChoicePopup* menu) {
        EXPECT_EQ(menu->list(0)->count(), 2);
        emit menu->list(0)->itemClicked(menu->list(0)->item(1));
    });
    goods->moreButton()->click();
    // A choice made through "…" checks the "…" button and unchecks the visible buttons, so exactly
    // one button shows as chosen.
    EXPECT_EQ(tab.form().Selected(Row::Goods), 7);
    EXPECT_TRUE(goods->moreButton()->isChecked());
    EXPECT_FALSE(goods->button(0)->isChecked());

    // A row with no names hides all six buttons and still reports index 0 as selected.
    ButtonGroupRow empty(QStringLiteral("경로구분"));
    empty.SetNames({});
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(empty.button(i)->isVisibleTo(&empty));
    EXPECT_EQ(empty.selected(), 0);
    // With no reservation, the time is empty and the date can't be edited. Checking 예약설정 is what
    // fills and enables them.
    EXPECT_TRUE(tab.timeEdit()->text().isEmpty());
    EXPECT_FALSE(tab.dateEdit()->isEnabled());
}

TEST_F(OrderTabTest, EveryControlOfTheTabAndItsDialogsHasANameForAScreenReader) {
    StartWith();
    OrderTab tab(context_, nullptr);
    // An empty list from UnnamedControls means each control in the tab has an accessible name. Any
    // control missing one would be listed there by name.
    EXPECT_EQ(testsupport::UnnamedControls(&tab), std::vector<std::string>());

    clients::ClientEntry place;
    // Each dialog is built but never shown, which is enough for the names to be checked.
    ClientEntryDialog entry(context_, ClientEntryDialog::kDestination, place, 0, 0);
    EXPECT_EQ(testsupport::UnnamedControls(&entry), std::vector<std::string>());
    PlaceSearchDialog search(context_, QStringLiteral("교대"));
    EXPECT_EQ(testsupport::UnnamedControls(&search), std::vector<std::string>());
    // The box stub and a screen position are all this dialog takes. It needs neither the context
    // nor the server.
    TerminalPickupDialog pickup(boxes_, QPoint(300, 300));
    EXPECT_EQ(testsupport::UnnamedControls(&pickup), std::vector<std::string>());
    TimePickerPopup time(QStringLiteral("예약시간"), {QStringLiteral("09"), QStringLiteral("10")},
                         {QStringLiteral("00"), QStringLiteral("30")}, 0, 1, QPoint(0, 300));
    EXPECT_EQ(testsupport::UnnamedControls(&time), std::vector<std::string>());
    clients::ClientBookDialog book(context_, clients::ClientBookDialog::Mode::Manage);
    EXPECT_EQ(testsupport::UnnamedControls(&book), std::vector<std::string>());
}

TEST_F(OrderTabTest, OrderIsConfirmedWithTheFeeSentAsBuiltAndTheDraftGoes) {
    StartWith();
    OrderTab tab(context_, nullptr);
    OnNextModal<PlaceSearchDialog>([](PlaceSearchDialog* poi) {
        // The text had more than three bytes: the list comes without a search click.
        testsupport::WhenReady(
            poi, [poi] { return poi->listControl()->model()->rowCount() == 2; },
            [poi] {
                // Rows by place number: 7 (역삼역) before 12 (교대역); Enter on the focused row picks it.
                poi->listControl()->setFocus();
                // Only the row of this index matters for the pick: row 1 is 교대역 (12), since the
                // list is sorted by place number.
                poi->listControl()->setCurrentIndex(poi->listControl()->model()->index(1, 2));
                QTest::keyClick(poi->listControl(), Qt::Key_Return);
            });
    });
    tab.destinationEdit()->setText(QStringLiteral("교대역"));
    QTest::keyClick(tab.destinationEdit(), Qt::Key_Return);
    // After a pick, the edit shows the town (서초동), not the place name. The name goes to the line
    // under the edit instead.
    EXPECT_EQ(tab.destinationEdit()->text(), QStringLiteral("서초동"));
    EXPECT_EQ(tab.form().destination[kPlaceCode], "P200");
    // In the order form, the place's first coordinate column (127.0140) is stored as 위도 and the
    // second (37.4934) as 경도. The client entry dialog, tested further down, maps them the other
    // way.
    EXPECT_EQ(tab.form().destination[kLongitude], "37.4934") << "the order form's mapping";

    tab.messageEdit()->setPlainText(QStringLiteral("첫 줄\n둘째 줄"));
    // The draft is written now rather than on a timer, so the file can be checked to exist and
    // later to vanish after a confirmed order.
    tab.SaveDraftNow();
    ASSERT_TRUE(std::filesystem::exists(tab.DraftPath()));

    // The stub answers boxes in queue order. Here the single confirmation gets No.
    boxes_.answers = {core::BoxAnswer::No};
    tab.PlaceOrder();
    EXPECT_TRUE(Sent(protocol::frametype::kOrder).empty()) << "No sends nothing";
    // The question uses "\r" between lines, and the place lines follow the written fields. Its
    // start and end are checked, not its middle.
    const QString question = boxes_.shown.at(0).text;
    EXPECT_TRUE(question.startsWith(
        QStringLiteral("다음과 같이 접수하시겠습니까 ?\r   출 발 지 : 역삼동\r   도 착 지 : 서초동\r")));
    // The chosen places by name and address after the written lines, before the fee.
    EXPECT_TRUE(
        question.endsWith(QStringLiteral("   예약시간 : \r   출발장소 : 역삼역 (서울 강남구 테헤란로 1)\r"
                                         "   도착장소 : 교대역 (서울 서초구 서초동)\r"
                                         "   예상요금 : 12,000 원")))
        << question.toStdString();

    // With the answer queue now empty, the confirmation goes through: the order is sent and two
    // boxes are shown, the question and the success box.
    boxes_.shown.clear();
    tab.PlaceOrder();
    const auto orders = Sent(protocol::frametype::kOrder);
    ASSERT_EQ(orders.size(), 1u);
    // Every field is followed by \x01, the last one included. The sent body must match byte for
    // byte, with text fields in CP949 and the message's "\n" sent as "\r\n".
    std::string expected;
    for (const std::string& field :
         {std::string("K1"), std::string("1000"), std::string("C1"), Cp949("김민준"), Cp949("총무팀"),
          std::string("02-555"), std::string("010-1"),
          // origin: the base place (code, areas, display, 경도, 위도), no phone, name or department
          std::string("P100"), Cp949("서울"), Cp949("강남구"), Cp949("역삼동"), Cp949("역삼역"),
          std::string("127.0"), std::string("37.5"), std::string(), std::string(), std::string(),
          std::string(),
          // destination from the place search, its "위도" column as 경도
          std::string("P200"), Cp949("서울"), Cp949("서초구"), Cp949("서초동"), Cp949("교대역"),
          std::string("37.4934"), std::string("127.0140"), std::string("02-3000"), std::string(),
          std::string(), std::string(), std::string("10"), std::string("1"), std::string("18801"),
          std::string("0"), std::string("0"), std::string("1"), std::string("3"), Cp949("첫 줄\r\n둘째 줄"),
          std::string(), std::string(), std::string(), std::string(), std::string(), std::string()})
        expected += field + '\x01';
    // Counted from zero: 0 to 6 are the user fields, 7 to 17 the origin, 18 to 28 the destination,
    // then 29 "10", 30 "1", 31 the vehicle code 18801, 34 "1", 35 the payment code "3" and 36 the
    // message.
    EXPECT_EQ(orders[0].body, expected);
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("접수되었습니다 !!!\n주문번호: 42"))
        << "the reply's order number";
    // Only a confirmed order removes the draft. A refusal or a lost reply leaves it on disk.
    EXPECT_FALSE(std::filesystem::exists(tab.DraftPath()));
    EXPECT_EQ(tab.destinationEdit()->text(), QStringLiteral("서초동")) << "the form keeps its values";
}

TEST_F(OrderTabTest, RefusalShowsTheServersReasonAndAFailureTheRequest) {
    // Status 'X' is a refusal, and its body is the reason that the error box shows after the fixed
    // first line.
    StartWith(PeerReply{false, 'X', Cp949("출발지를 확인하세요.")});
    OrderTab tab(context_, nullptr);
    tab.PlaceOrder();
    ASSERT_EQ(boxes_.shown.size(), 2u);
    // With no destination chosen there is no fee to ask for, so the confirmation leaves out the
    // 예상요금 line.
    EXPECT_FALSE(boxes_.shown[0].text.contains(QStringLiteral("예상요금"))) << "no destination, no fee line";
    EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("접수하지 못했습니다 !!!\n출발지를 확인하세요."));
    EXPECT_EQ(boxes_.shown[1].icon, core::BoxIcon::Error);

    boxes_.shown.clear();
    // Once the peer is gone, the next request can't be delivered. The error box then shows the
    // fixed text, "Error: ", the handler's name and the start of the request body.
    peer_.reset();  // the server goes away
    tab.PlaceOrder();
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_TRUE(boxes_.shown[1].text.startsWith(
        QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.\nError: "
                       "CTab1Order::OnBnClickedButtonOrder K1\x01")));
}

TEST_F(OrderTabTest, AnOrderWhoseReplyIsLostIsSentOnceAndTheUserIsToldToCheck) {
    // The server stores the order and drops the connection before it answers.
    StartWith(ScriptedPeer::DropConnection());
    OrderTab tab(context_, nullptr);
    // Counts emissions of todaysOrdersRequested, which the warning box's 예 triggers.
    QSignalSpy wantsHistory(&tab, &OrderTab::todaysOrdersRequested);
    PickDestination(tab);
    boxes_.shown.clear();
    // The first Yes confirms the order. The second answers the unconfirmed-order warning and opens
    // today's history.
    boxes_.answers = {core::BoxAnswer::Yes, core::BoxAnswer::Yes};
    tab.PlaceOrder();

    // A lost reply doesn't lead to a resend, because the server may already have stored the order.
    EXPECT_EQ(Sent(protocol::frametype::kOrder).size(), 1u) << "never sent again on a new connection";
    ASSERT_EQ(boxes_.shown.size(), 2u) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes_.shown[1].text, QString::fromUtf8(OrderTab::kOrderUnconfirmedText));
    EXPECT_EQ(boxes_.shown[1].icon, core::BoxIcon::Warning);
    EXPECT_EQ(boxes_.shown[1].buttons, core::BoxButtons::YesNo);
    EXPECT_EQ(wantsHistory.count(), 1) << "예 opens today's history";
    EXPECT_TRUE(std::filesystem::exists(tab.DraftPath())) << "the draft stays until the user knows";
    EXPECT_EQ(tab.form().destination[kPlaceCode], "P200") << "the form stays";

    boxes_.answers = {core::BoxAnswer::Yes, core::BoxAnswer::No};
    tab.PlaceOrder();
    // The total is 2: one order from each PlaceOrder. The second press sends once more and doesn't
    // repeat the first order.
    EXPECT_EQ(Sent(protocol::frametype::kOrder).size(), 2u) << "a second press is a second order, once";
    EXPECT_EQ(wantsHistory.count(), 1) << "아니오 stays on the tab";
}

TEST_F(OrderTabTest, TheConfirmationDoesNotWaitForAFeeThatDoesNotCome) {
    // The first fee request is never answered; later ones are.
    auto fees = std::make_shared<std::atomic<int>>(0);
    Start(
        [fees](std::size_t, const PeerRequest& r) {
            // The post-increment makes only the first fee request silent. Every later one falls
            // through to the normal server.
            if (r.type == protocol::frametype::kFee && (*fees)++ == 0) return ScriptedPeer::Silent();
            // Everything else goes to the standard server, with an order reply holding only "1"
            // and no order number.
            return Server(PeerReply{false, 'S', "1\x01"})(0, r);
        },
        {{1, "K1"}, {3, "C1"}, {15, "P100"}, {21, Cp949("역삼역")}});
    // One vehicle type keeps the confirmation short. Its fee line still comes from the first
    // amount in the fee row.
    tables_.Set(core::BasicTable::VehicleType, Table({{"18801", "오토바이"}}));
    OrderTab tab(context_, nullptr);
    PickDestination(tab);
    boxes_.shown.clear();
    boxes_.answers = {core::BoxAnswer::No};
    QElapsedTimer waited;
    waited.start();
    // PlaceOrder asks for the fee before it shows the confirmation. That request is the silent
    // one, and the tab must give up on it and ask anyway.
    tab.PlaceOrder();
    // Written, the wait was 180 s and a resend; anything near that fails here.
    EXPECT_LT(waited.elapsed(), 10000);
    // Exactly one box: the confirmation. There is no error box for the missing fee.
    ASSERT_EQ(boxes_.shown.size(), 1u) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(QStringLiteral("다음과 같이 접수하시겠습니까 ?")));
    EXPECT_FALSE(boxes_.shown[0].text.contains(QStringLiteral("예상요금"))) << "asked without the fee line";
    // One fee request in total: the silent request isn't sent again.
    EXPECT_EQ(Sent(protocol::frametype::kFee).size(), 1u) << "no resend";

    // The silent exchange closed the connection; the next ordinary request opens a new one.
    boxes_.shown.clear();
    // This inquiry is answered, so it shows its own fee box. The confirmation that follows is the
    // second box, and it has its fee line again.
    tab.AskFee();
    boxes_.answers = {core::BoxAnswer::No};
    tab.PlaceOrder();
    ASSERT_EQ(boxes_.shown.size(), 2u) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes_.shown[1].text.endsWith(QStringLiteral("   예상요금 : 12,000 원")))
        << "its fee line again";
}

TEST_F(OrderTabTest, FeeInquiryAsksForPlacesFirstThenShowsEveryVehicle) {
    StartWith();
    OrderTab tab(context_, nullptr);
    tab.AskFee();
    // Without a destination, the inquiry stops at a box asking for one, and no request is sent.
    EXPECT_EQ(boxes_.Texts(), QStringList{QStringLiteral("도착지를 선택하세요.")});
    EXPECT_TRUE(Sent(protocol::frametype::kFee).empty());

    PickDestination(tab);
    boxes_.shown.clear();
    tab.AskFee();
    const auto fees = Sent(protocol::frametype::kFee);
    ASSERT_EQ(fees.size(), 1u);
    // The fee request body is the two session keys, the "1000" that the order body also carries,
    // and the origin and destination place codes, each ending in \x01.
    EXPECT_EQ(fees[0].body,
              "K1\x01"
              "1000\x01"
              "C1\x01"
              "P100\x01"
              "P200\x01");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    // One line per amount in the fee row, six in all. The sixth, 배달, is listed even though the
    // vehicle table has only five entries. Names are padded with spaces to line up in the box.
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("역삼역에서 교대역까지 예상금액은 다음과 같습니다.\r"
                                                   "\t오토바이 : 12,000 원\r\t다 마 스 : 20,000 원\r"
                                                   "\t라    보 : 25,000 원\r\t화    물 : 40,000 원\r"
                                                   "\t지 하 철 : 9,000 원\r\t배    달 : 7,000 원"));
    EXPECT_EQ(boxes_.shown[0].icon, core::BoxIcon::Information);

    boxes_.shown.clear();
    // With no server, the inquiry shows an error box with its fixed text and nothing from the
    // server.
    peer_.reset();  // the server goes away
    tab.AskFee();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(
        boxes_.shown[0].text,
        QStringLiteral(
            "CTab1Order::OnBnClickedButtonFeeInquire : 서버로 부터 데이타를 가지고 오지 못했습니다.\n"));
    EXPECT_EQ(boxes_.shown[0].icon, core::BoxIcon::Error);
}

TEST_F(OrderTabTest, WhatTheUserTypedIsWhatIsSentAndKeptWhileTheSessionChanges) {
    StartWith();
    {
        OrderTab tab(context_, nullptr);
        QLineEdit* orderer = tab.edit(QStringLiteral("주문자"));
        // Clearing then typing, rather than setText, makes the edit count as typed by the user.
        // That is what keeps it from being overwritten by RefreshFromSession.
        orderer->clear();
        Type(orderer, QStringLiteral("박서준"));
        tab.originEdit()->clear();
        Type(tab.originEdit(), QStringLiteral("선릉"));
        // The account tab changes the user's department and base place name meanwhile.
        core::SetSessionField(session_, 7, Cp949("인사팀"));
        core::SetSessionField(session_, 21, Cp949("역삼 본사"));
        tab.RefreshFromSession();
        EXPECT_EQ(orderer->text(), QStringLiteral("박서준")) << "typed text stays";
        EXPECT_EQ(tab.edit(QStringLiteral("부서명"))->text(), QStringLiteral("인사팀")) << "untyped follows";
        EXPECT_EQ(tab.originEdit()->text(), QStringLiteral("선릉"));
        tab.SaveDraftNow();
    }
    OrderTab tab(context_, nullptr);
    EXPECT_EQ(tab.edit(QStringLiteral("주문자"))->text(), QStringLiteral("박서준"));
    EXPECT_EQ(tab.originEdit()->text(), QStringLiteral("선릉")) << "the draft kept the typed origin";
    // After a restart from the draft, the typed origin still counts as typed, so a refresh leaves
    // it alone.
    tab.RefreshFromSession();
    EXPECT_EQ(tab.originEdit()->text(), QStringLiteral("선릉"));
    tab.PlaceOrder();
    const auto orders = Sent(protocol::frametype::kOrder);
    ASSERT_EQ(orders.size(), 1u);
    // Fields 3 to 5 of the order body are orderer, department and phone. The typed orderer goes
    // out together with the session's newer department.
    const auto fields = protocol::SplitFields(orders[0].body, '\x01');
    ASSERT_GE(fields.size(), 7u);
    EXPECT_EQ(fields[3], Cp949("박서준"));
    EXPECT_EQ(fields[4], Cp949("인사팀"));
    EXPECT_EQ(fields[5], "02-555");
}

TEST_F(OrderTabTest, AReservationRestoredPastItsTimeIsShownAndAskedAbout) {
    StartWith();
    OrderForm draft;
    // The draft starts from the same session and tables a new tab would use. Then only the
    // reservation is changed, to yesterday's date.
    InitialiseForm(draft, session_, tables_);
    draft.reserved = true;
    draft.reservationDate =
        QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // The draft is written at the path the tab opens for this login, so the tab restores it in its
    // constructor.
    ASSERT_TRUE(SaveDraft(order::DraftPath(folder_.path(), "1000", "demo"), "1000", "demo", draft));
    OrderTab tab(context_, nullptr);
    EXPECT_TRUE(tab.reserveBox()->isChecked());
    // The warning label shows as soon as the restored date is past, without waiting for the user
    // to press 주문하기.
    EXPECT_TRUE(tab.reservationPassedLabel()->isVisibleTo(&tab));
    boxes_.answers = {core::BoxAnswer::No};
    tab.PlaceOrder();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    // The warning goes into the confirmation, whose icon becomes Warning. No still sends nothing.
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("※ 예약시간이 이미 지났습니다.")));
    EXPECT_EQ(boxes_.shown[0].icon, core::BoxIcon::Warning);
    EXPECT_TRUE(Sent(protocol::frametype::kOrder).empty());

    tab.dateEdit()->setDate(QDate::currentDate().addDays(1));
    // Changing the date to a future one hides the label again at once.
    EXPECT_FALSE(tab.reservationPassedLabel()->isVisibleTo(&tab));
}

TEST_F(OrderTabTest, ARestoredDraftIsCheckedLikeTypedTextAndSoIsTheSearchAtOpening) {
    StartWith();
    OrderForm draft;
    InitialiseForm(draft, session_, tables_);
    // The \x01 inside the goods name would split the order body into an extra field. Restoring the
    // draft has to catch it the same way typed text is caught.
    draft.goodsName =
        "a\x01"
        "b";
    draft.remarks = Cp949("조심히");
    ASSERT_TRUE(SaveDraft(order::DraftPath(folder_.path(), "1000", "demo"), "1000", "demo", draft));
    OrderTab tab(context_, nullptr);
    // One box at opening names 물품명. That one field is emptied, and the other restored fields stay.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("물품명")))
        << boxes_.shown[0].text.toStdString();
    EXPECT_EQ(tab.edit(QStringLiteral("물품명"))->text(), QString());
    EXPECT_EQ(tab.edit(QStringLiteral("기타사항"))->text(), QStringLiteral("조심히")) << "the rest is kept";

    boxes_.shown.clear();
    // The search text arrives with U+0001 in it, so the opening search is refused with a box and
    // no request is sent.
    PlaceSearchDialog poi(context_, QStringLiteral("교대\u0001역"));
    poi.SearchAtOpening();
    EXPECT_TRUE(Sent(protocol::frametype::kPlaceSearch).empty());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(QStringLiteral("지명에 사용할 수 없는 글자(U+0001)")));
}

TEST_F(OrderTabTest, CargoReservationAndTerminalPickupPopUps) {
    StartWith();
    OrderTab tab(context_, nullptr);
    OnNextModal<CargoOptionsPopup>([](CargoOptionsPopup* p) {
        // The pop-up opens with the form's current choices, row 0 in both lists.
        EXPECT_EQ(p->list(0)->currentRow(), 0);
        p->list(0)->setCurrentRow(1);
        // The click on the second list closes the pop-up and takes both current rows. That stores
        // kind1 and kind2 as indices 1 and 1.
        emit p->list(1)->itemClicked(p->list(1)->item(1));
    });
    tab.row(Row::Vehicle)->button(3)->click();
    EXPECT_EQ(tab.form().Selected(Row::Vehicle), 3);
    EXPECT_EQ(tab.form().cargo.kind1, 1);
    EXPECT_EQ(tab.form().cargo.kind2, 1);

    tab.reserveBox()->setChecked(true);
    EXPECT_TRUE(tab.dateEdit()->isEnabled());
    // Checking the box fills the default time 09:00 and today's date.
    EXPECT_EQ(tab.timeEdit()->text(), QStringLiteral("09:00"));
    EXPECT_EQ(tab.dateEdit()->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    OnNextModal<TimePickerPopup>([](TimePickerPopup* p) {
        EXPECT_EQ(p->list(0)->count(), 24);
        EXPECT_EQ(p->list(1)->count(), 6);
        // Hours run from 00 to 23, so row 14 is "14". In the minute list, row 3 gives "30", as the
        // 14:30 below shows.
        p->list(0)->setCurrentRow(14);
        p->list(1)->setCurrentRow(3);
        p->closeButton()->click();  // "X" takes the highlighted hour and minute
    });
    tab.PickReservationTime();
    EXPECT_EQ(tab.timeEdit()->text(), QStringLiteral("14:30"));
    OnNextModal<TimePickerPopup>([](TimePickerPopup* p) {
        p->list(0)->setCurrentRow(3);
        // Escape discards the highlighted hour 03 and keeps the time picked before.
        QTest::keyClick(p, Qt::Key_Escape);
    });
    tab.PickReservationTime();
    EXPECT_EQ(tab.timeEdit()->text(), QStringLiteral("14:30")) << "Escape keeps the previous time";
    OnNextModal<TimePickerPopup>([](TimePickerPopup* p) {
        // A Ctrl+click on the chosen hour would leave the list without one.
        QListWidget* hours = p->list(0);
        // The click is made with Ctrl held, to show the hour list keeps its selection. Closing
        // then still gives 14:30.
        QTest::mouseClick(hours->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          hours->visualItemRect(hours->item(14)).center());
        EXPECT_TRUE(hours->item(14)->isSelected());
        p->closeButton()->click();
    });
    tab.PickReservationTime();
    EXPECT_EQ(tab.timeEdit()->text(), QStringLiteral("14:30"));
    tab.reserveBox()->setChecked(false);
    // Unchecking the reservation empties the time field.
    EXPECT_TRUE(tab.timeEdit()->text().isEmpty());

    OnNextModal<TerminalPickupDialog>([this](TerminalPickupDialog* p) {
        // Seven fields, in the dialog's edit order. The last one, 받는사람, starts empty so the first
        // OK fails.
        const char* values[] = {"KTX", "T-1", "부산", "09:00", "12:00", "A", ""};
        for (int i = 0; i < 7; ++i) p->edit(i)->setText(QString::fromUtf8(values[i]));
        p->OnOK();
        EXPECT_EQ(boxes_.Texts().back(), QStringLiteral("받는사람을 입력하세요!!!"));
        p->edit(6)->setText(QStringLiteral("B\u0001"));
        // The \x01 is rejected with a box naming U+0001, and the dialog stays open for the third
        // OK.
        p->OnOK();
        EXPECT_TRUE(
            boxes_.Texts().back().startsWith(QStringLiteral("받는사람에 사용할 수 없는 글자(U+0001)")))
            << "a separator byte would split the order request";
        p->edit(6)->setText(QStringLiteral("B"));
        p->OnOK();
    });
    tab.PickTerminal();
    // The fields are joined with \x02. The fifth one, "12:00", comes back prefixed with today's
    // date. Korean text is stored as CP949.
    EXPECT_EQ(tab.form().terminalPickupText,
              "KTX\x02T-1\x02" + Cp949("부산") +
                  "\x02"
                  "09:00\x02" +
                  QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString() +
                  " 12:00\x02"
                  "A\x02"
                  "B");
    OnNextModal<TerminalPickupDialog>([](TerminalPickupDialog* p) { p->reject(); });
    tab.PickTerminal();
    // Cancelling doesn't keep the earlier details. It clears them.
    EXPECT_EQ(tab.form().terminalPickupText, "") << "cancel empties the details";
}

TEST_F(OrderTabTest, DraftComesBackAfterARestartForTheSameUser) {
    StartWith();
    {
        OrderTab tab(context_, nullptr);
        tab.row(Row::Route)->button(2)->click();
        tab.edit(QStringLiteral("물품명"))->setText(QStringLiteral("서류 봉투"));
        // Only text, with no place picked, so the restored tab shows "교대" in the edit.
        tab.destinationEdit()->setText(QStringLiteral("교대"));
        tab.reserveBox()->setChecked(true);
        tab.SaveDraftNow();
    }
    OrderTab again(context_, nullptr);
    EXPECT_TRUE(again.row(Row::Route)->button(2)->isChecked());
    EXPECT_EQ(again.edit(QStringLiteral("물품명"))->text(), QStringLiteral("서류 봉투"));
    EXPECT_EQ(again.destinationEdit()->text(), QStringLiteral("교대"));
    EXPECT_TRUE(again.reserveBox()->isChecked());
    // The restored reservation gets the default time again, since none was picked before the save.
    EXPECT_EQ(again.timeEdit()->text(), QStringLiteral("09:00"));
}

TEST_F(OrderTabTest, PlaceSearchSearchesOnlyLongEnoughTexts) {
    StartWith();
    // The examples suggest the opening search needs at least four bytes in CP949. Each Hangul
    // syllable takes two bytes, so 교대 (4) searches and 교 (2) doesn't. ASCII is one byte a letter:
    // abc (3) doesn't and abcd (4) does.
    const struct {
        QString text;
        bool searchesAtOpening;
    } cases[] = {{QStringLiteral("교대"), true},
                 {QStringLiteral("교"), false},
                 {QStringLiteral("abc"), false},
                 {QStringLiteral("abcd"), true}};
    std::size_t searches = 0;
    for (const auto& c : cases) {
        PlaceSearchDialog poi(context_, c.text);
        poi.SearchAtOpening();
        // A bool adds 0 or 1, so searches is the count that should have been sent by now.
        searches += c.searchesAtOpening;
        EXPECT_EQ(Sent(protocol::frametype::kPlaceSearch).size(), searches) << c.text.toStdString();
    }
    PlaceSearchDialog poi(context_, QStringLiteral("ab"));
    // An explicit search on "ab" is refused with its own box and sends nothing.
    poi.OnSearch();
    EXPECT_EQ(boxes_.Texts(), QStringList{QStringLiteral("지명을 2자리 이상 입력하세요 !!!")});
    EXPECT_EQ(Sent(protocol::frametype::kPlaceSearch).size(), searches);
    poi.searchEdit()->setText(QStringLiteral("abcd"));
    // Return in the search edit searches the changed text and fills the list. It doesn't take a
    // row.
    QTest::keyClick(poi.searchEdit(), Qt::Key_Return);
    EXPECT_EQ(poi.listControl()->model()->rowCount(), 2);
    // The state stays -1 until a row is taken. Activating one sets it to 0 and copies that row's
    // fields.
    EXPECT_EQ(poi.result().state, -1);
    emit poi.listControl()->rowActivated(0);
    EXPECT_EQ(poi.result().state, 0);
    // Row 0 holds place number 7, which confirms the dialog sorts rows by number and not by reply
    // order.
    EXPECT_EQ(poi.result().fields[0], "7");
}

TEST_F(OrderTabTest, ClientEntryDialogNeedsNamesAndAPlaceAndWritesOnlyOnConfirm) {
    StartWith();
    clients::ClientEntry record;
    record[kPlaceCode] = "OLD";
    // The dialog works on its own copy. The record passed in is written only by a Confirm that
    // passes every check.
    ClientEntryDialog dialog(context_, ClientEntryDialog::kDestination, record, 100, 200);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("도착지 선택"));
    EXPECT_EQ(dialog.placeLabel()->text(), QStringLiteral("도착지*"));
    EXPECT_TRUE(dialog.edit(0)->text().isEmpty()) << "no 회사명: nothing prefilled";
    EXPECT_FALSE(dialog.button(QStringLiteral("거래처 등록"))->isEnabled());
    // The checks run in a fixed order: company name, then client name, then place. Each Confirm
    // reports only the first missing item.
    dialog.Confirm();
    dialog.edit(0)->setText(QStringLiteral("퀵상사"));
    dialog.Confirm();
    dialog.edit(1)->setText(QStringLiteral("본사"));
    dialog.Confirm();
    EXPECT_EQ(boxes_.Texts(), (QStringList{QStringLiteral("회사명을 입력하세요!!!"),
                                           QStringLiteral("거래처명을 입력하세요!!!"),
                                           QStringLiteral("표시동을 입력하세요!!!")}));
    // The three failed Confirms leave the record alone, with its old place code still in place.
    EXPECT_EQ(record[kPlaceCode], "OLD");

    OnNextModal<PlaceSearchDialog>([](PlaceSearchDialog* poi) {
        poi->searchEdit()->setText(QStringLiteral("교대역"));
        poi->OnSearch();
        poi->Choose(1);
    });
    dialog.PickPlace();
    EXPECT_EQ(dialog.edit(6)->text(), QStringLiteral("교대역"));
    // The client entry dialog takes the first coordinate column as 경도, the opposite of the order
    // form's mapping.
    EXPECT_EQ(dialog.working()[kLongitude], "127.0140") << "the client entry dialog's mapping";
    dialog.edit(3)->setText(QStringLiteral("02-1"));
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(record[kCompany], Cp949("퀵상사"));
    EXPECT_EQ(record[kPlaceCode], "P200");
    EXPECT_EQ(record[kTown], Cp949("서초동"));
    // The place's own phone, 02-3000, doesn't overwrite what is typed in 전화 1.
    EXPECT_EQ(record[kPhone1], "02-1") << "전화 1 comes from the edit, not the place";
    EXPECT_EQ(record.position, 0);
}

TEST_F(OrderTabTest, ClientEntryDialogConfirmedUnchangedKeepsThePlace) {
    StartWith();
    clients::ClientEntry record;
    const char* values[] = {"퀵상사", "본사",   "",       "02-1", "",      "",     "P200", "서울",
                            "서초구", "서초동", "교대역", "",     "127.0", "37.4", ""};
    // kCount fields, 15 here, each stored as CP949 bytes.
    for (std::size_t f = 0; f < kCount; ++f) record[f] = Cp949(values[f]);
    // The \xFF byte has no QString form. An unchanged Confirm must keep the original bytes rather
    // than re-encode what the edits show.
    record[kMemo] = "\xFF";  // not a character: it must come back as it was
    const clients::ClientEntry before = record;
    ClientEntryDialog dialog(context_, ClientEntryDialog::kOrigin, record, 0, 0);
    EXPECT_EQ(dialog.edit(6)->text(), QStringLiteral("교대역"));
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
    // All fields, bytes included, are identical after a Confirm with no change.
    EXPECT_EQ(record.texts, before.texts) << "확인 without a change changes nothing";

    ClientEntryDialog again(context_, ClientEntryDialog::kOrigin, record, 0, 0);
    // When only the name changes, the place, the coordinates and the memo bytes keep their stored
    // values.
    again.edit(1)->setText(QStringLiteral("지점"));
    again.Confirm();
    EXPECT_EQ(record[kName], Cp949("지점"));
    EXPECT_EQ(record[kPlaceCode], "P200");
    EXPECT_EQ(record[kLongitude], "127.0");
    EXPECT_EQ(record[kMemo], "\xFF");
}

TEST_F(OrderTabTest, AnOrderIsPlacedWithTheKeyboardAloneInFewerThanFifteenPresses) {
    StartWith();
    // Real boxes, so that answering the confirmation is a key press too.
    core::QtMessageBoxes real(QStringLiteral("주문 접수 프로그램"));
    // A separate context, the same as the fixture's but with the real boxes. The tab built from it
    // shows real dialogs.
    core::AppContext context{login_, session_, tables_, real, server_, fonts_, folder_.path()};
    OrderTab tab(context, nullptr);
    tab.resize(410, 550);
    ASSERT_TRUE(ShowActive(tab));
    tab.destinationEdit()->setFocus();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return tab.destinationEdit()->hasFocus(); }));

    // The Press calls up to the confirmation's 예 number 13: Return for the search, Down and Return
    // inside it, three Tabs, Right, two Tabs, Left, Tab, Ctrl+Return and Return. That is what
    // toOrder records.
    Keyboard keys;
    keys.Type(QStringLiteral("교대역"));
    OnNextModal<PlaceSearchDialog>([&keys](PlaceSearchDialog* poi) {
        testsupport::WhenReady(
            poi, [poi] { return poi->listControl()->model()->rowCount() == 2; },
            [&keys, poi] {
                EXPECT_EQ(QApplication::focusWidget(), poi->searchEdit());
                // The highlight moves from row 0 (역삼역) to row 1 (교대역) while the focus stays in the
                // search edit.
                keys.Press(Qt::Key_Down);  // rows by place number: 역삼역 (7), then 교대역 (12)
                keys.Press(Qt::Key_Return);
                // Closes the dialog only if the Return didn't, so a failure can't leave the test
                // stuck in a modal loop.
                if (poi->isVisible()) poi->reject();
            });
    });
    keys.Press(Qt::Key_Return);
    ASSERT_EQ(tab.form().destination[kPlaceCode], "P200");
    // A desktop gives the window under a closed dialog back its focus; offscreen there is none to do it.
    ASSERT_TRUE(ShowActive(tab));
    EXPECT_EQ(Focused(), "도착지") << "back where the search began";
    EXPECT_EQ(tab.placeLine(false)->text(), QStringLiteral("도착: 교대역 (서울 서초구 서초동)"));

    keys.Press(Qt::Key_Tab);  // its "+"
    keys.Press(Qt::Key_Tab);  // 경로구분
    keys.Press(Qt::Key_Tab);  // 차량종류
    EXPECT_EQ(Focused(), "차량종류 오토바이");
    // Within a row, an arrow moves both the focus and the choice, 오토바이 to 다마스, without a Tab.
    keys.Press(Qt::Key_Right);
    EXPECT_EQ(Focused(), "차량종류 다마스");
    keys.Press(Qt::Key_Tab);  // 물품종류
    keys.Press(Qt::Key_Tab);  // 지불유형, at the session's 카드
    EXPECT_EQ(Focused(), "지불유형 카드");
    // Left moves the choice from 카드 to 현금, so the body carries payment code "1".
    keys.Press(Qt::Key_Left);
    keys.Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "전달사항");
    keys.Type(QStringLiteral("경비실"));

    int toOrder = 0;
    OnNextModal<QMessageBox>([&](QMessageBox* confirm) {
        EXPECT_TRUE(confirm->text().startsWith(QStringLiteral("다음과 같이 접수하시겠습니까 ?")))
            << confirm->text().toStdString();
        // Registered inside the confirmation's handler, so it applies to the next modal, the
        // success box, once the confirmation has closed.
        OnNextModal<QMessageBox>([&](QMessageBox* done) {
            EXPECT_EQ(done->text(), QStringLiteral("접수되었습니다 !!!\n주문번호: 42"));
            EXPECT_TRUE(QTest::qWaitForWindowActive(done));
            keys.Press(Qt::Key_Return);
            if (done->isVisible()) done->reject();
        });
        // A box takes the keyboard once the desktop has made it the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(confirm));
        keys.Press(Qt::Key_Return);  // 예 is the default button
        // Taken here, before the success box's Return, so the limit counts only the keys needed to
        // place the order.
        toOrder = keys.presses;
        if (confirm->isVisible()) confirm->reject();
    });
    // Ctrl+Return from the message edit places the order without going to the button.
    keys.Press(Qt::Key_Return, Qt::ControlModifier);

    const auto orders = Sent(protocol::frametype::kOrder);
    ASSERT_EQ(orders.size(), 1u);
    const auto fields = protocol::SplitFields(orders[0].body, '\x01');
    ASSERT_GE(fields.size(), 37u);
    EXPECT_EQ(fields[18], "P200");
    // The vehicle code for 다마스, 18802, as chosen by the Right arrow earlier.
    EXPECT_EQ(fields[31], "18802") << "다마스";
    EXPECT_EQ(fields[35], "1") << "현금";
    EXPECT_EQ(fields[36], Cp949("경비실"));
    std::cout << "keyboard-only order: " << toOrder << " key presses from 도착지 to 주문하기 (" << keys.typed
              << " characters typed), " << keys.presses << " with the closing of the success box\n";
    // With the tally above this is 13. The success box's Return makes 14 and isn't held to the
    // limit.
    EXPECT_LT(toOrder, 15);
}

TEST_F(OrderTabTest, TabVisitsTheTabInScreenOrderWithOneStopPerRowAndArrowsMoveTheChoice) {
    StartWith();
    OrderTab tab(context_, nullptr);
    tab.resize(410, 550);
    ASSERT_TRUE(ShowActive(tab));
    tab.edit(QStringLiteral("주문자"))->setFocus();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return tab.edit(QStringLiteral("주문자"))->hasFocus(); }));
    std::vector<std::string> visited{Focused()};
    // The cap of 30 ends the loop if 주문하기 is never reached, so a broken tab order fails the check
    // instead of hanging.
    for (int i = 0; i < 30 && visited.back() != "주문하기"; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(Focused());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"주문자",
                                                 "부서명",
                                                 "전화번호",
                                                 "핸드폰",
                                                 "보안메모",
                                                 "출발지",
                                                 "출발지 선택",
                                                 "도착지",
                                                 "도착지 선택",
                                                 "경로구분 편도",
                                                 "차량종류 오토바이",
                                                 "물품종류 서류",
                                                 "지불유형 카드",
                                                 "전달사항",
                                                 "물품명",
                                                 "정기배송",
                                                 "터미널픽업",
                                                 "기타사항",
                                                 "예약설정",
                                                 "거래처 관리",
                                                 "요금조회",
                                                 "일괄 접수",
                                                 "주문하기"}))
        << "the reservation's date and time are skipped while they are off";

    // 물품종류 has eight entries: the seventh and eighth are reached on "…", and the arrows wrap.
    ButtonGroupRow* goods = tab.row(Row::Goods);
    // Focus and a click on the sixth button make 5 the start of the arrow sequence.
    goods->button(5)->setFocus();
    goods->button(5)->click();
    const struct {
        Qt::Key key;
        int selected;
        QPushButton* focused;
    } steps[] = {{Qt::Key_Right, 6, goods->moreButton()}, {Qt::Key_Down, 7, goods->moreButton()},
                 {Qt::Key_Right, 0, goods->button(0)},    {Qt::Key_Left, 7, goods->moreButton()},
                 {Qt::Key_Up, 6, goods->moreButton()},    {Qt::Key_Left, 5, goods->button(5)}};
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(tab.form().Selected(Row::Goods), step.selected) << "key " << step.key;
        EXPECT_EQ(QApplication::focusWidget(), step.focused) << "key " << step.key;
        // "…" is checked exactly when the choice is one of the entries past the sixth.
        EXPECT_EQ(goods->moreButton()->isChecked(), step.selected >= 6);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // From 5, Right chooses 가구 (index 6), and the "…" button takes its name followed by "…".
    EXPECT_EQ(goods->moreButton()->text(), QStringLiteral("가구…"))
        << "the entry chosen on \"…\" shows there";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Focused(), "지불유형 카드") << "Tab leaves the row";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab lands on the row's chosen button, which here is "…".
    EXPECT_EQ(QApplication::focusWidget(), goods->moreButton()) << "and comes back at its choice";

    // Arrows pass 화물 without its pop-up; Space presses it and opens the pop-up as a click does.
    ButtonGroupRow* vehicle = tab.row(Row::Vehicle);
    vehicle->button(2)->setFocus();
    // The click puts the choice on 라보 (2), so the first Right lands on 화물 (3) without a click.
    vehicle->button(2)->click();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // Two Rights pass 화물 to 지하철 (4) with no pop-up, since arrows don't press the button.
    EXPECT_EQ(tab.form().Selected(Row::Vehicle), 4);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(tab.form().Selected(Row::Vehicle), 3);
    bool opened = false;
    OnNextModal<CargoOptionsPopup>([&opened](CargoOptionsPopup* popup) {
        opened = true;
        popup->reject();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The pop-up shows only after the key event is handled, so the flag is waited for rather than
    // checked at once.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return opened; })) << "Space on 화물 opens 차종 선택";
    // Rejecting the pop-up still leaves 화물 chosen.
    EXPECT_EQ(tab.form().Selected(Row::Vehicle), 3);
    EXPECT_TRUE(tab.button(QStringLiteral("주문하기"))->toolTip().contains(QStringLiteral("Ctrl+Enter")));
    EXPECT_TRUE(vehicle->button(3)->toolTip().contains(QStringLiteral("Space: 차종 선택")));
    EXPECT_TRUE(vehicle->button(2)->toolTip().contains(QStringLiteral("← →")));
}

TEST_F(OrderTabTest, PlaceSearchKeepsTheKeyboardInItsEditAndEnterTakesWhatWasFound) {
    StartWith();
    PlaceSearchDialog poi(context_, QStringLiteral("교대역"));
    ASSERT_TRUE(ShowActive(poi));
    // The opening search fills both rows, since "교대역" is long enough to search at opening.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return poi.listControl()->model()->rowCount() == 2; }))
        << "the search at opening";
    ASSERT_EQ(QApplication::focusWidget(), poi.searchEdit());
    auto highlighted = [&] { return poi.listControl()->currentIndex().row(); };
    EXPECT_EQ(highlighted(), 0);
    QTest::keyClick(poi.searchEdit(), Qt::Key_Down);
    EXPECT_EQ(highlighted(), 1);
    QTest::keyClick(poi.searchEdit(), Qt::Key_Down);
    // Down at the last row stays on row 1 and doesn't wrap, unlike the arrows in a button row.
    EXPECT_EQ(highlighted(), 1) << "the last row stays";
    QTest::keyClick(poi.searchEdit(), Qt::Key_Up);
    EXPECT_EQ(highlighted(), 0);
    EXPECT_EQ(QApplication::focusWidget(), poi.searchEdit()) << "the typing stays in the edit";
    // The highlight is a selection too, not only the current index.
    EXPECT_TRUE(poi.listControl()->selectionModel()->isRowSelected(0, {}));

    // A changed text is searched again, however many rows the list holds.
    Type(poi.searchEdit(), QStringLiteral("앞"));
    QTest::keyClick(poi.searchEdit(), Qt::Key_Return);
    // Return on changed text searches again even though the list already has rows. The dialog
    // stays open with no result.
    EXPECT_EQ(Sent(protocol::frametype::kPlaceSearch).size(), 2u);
    EXPECT_EQ(poi.result().state, -1);
    EXPECT_TRUE(poi.isVisible());

    // The text that was searched: Enter takes the highlighted row.
    QTest::keyClick(poi.searchEdit(), Qt::Key_Down);
    // The text now matches the last search, so Return takes highlighted row 1, P200, with no new
    // request.
    QTest::keyClick(poi.searchEdit(), Qt::Key_Return);
    EXPECT_EQ(Sent(protocol::frametype::kPlaceSearch).size(), 2u) << "no search for a text already searched";
    EXPECT_EQ(poi.result().state, 0);
    EXPECT_EQ(poi.result().fields[poi_field::kPlaceCode], "P200");
    // Accepted as a QDialog. poi.result() alone is the dialog's own result struct, hence the
    // qualified call.
    EXPECT_EQ(poi.QDialog::result(), QDialog::Accepted);
}

TEST_F(OrderTabTest, TheClientBookFeedsTheFormAndTheChosenPlaceIsNamedUnderItsEdit) {
    StartWith();
    const QString kClientLine =
        QStringLiteral("한빛상사 김철수 (서울 강남구 논현동 학동로 12 한빛빌딩 본관 3층 총무팀 사무실)");
    // Held through a unique_ptr so this tab can be destroyed partway through, after its draft is
    // saved, before the restart is checked.
    auto fresh = std::make_unique<OrderTab>(context_, nullptr);
    OrderTab& tab = *fresh;
    // Before any pick, the origin line is built from the session's base place name and address.
    EXPECT_EQ(tab.placeLine(true)->text(), QStringLiteral("출발: 역삼역 (서울 강남구 테헤란로 1)"))
        << "the base place";
    EXPECT_EQ(tab.placeLine(false)->text(), QStringLiteral("도착: (선택한 장소 없음)"));

    OnNextModal<clients::ClientBookDialog>([](clients::ClientBookDialog* book) {
        testsupport::WhenReady(
            book, [book] { return book->listControl()->model()->rowCount() == 1; },
            [book] {
                EXPECT_EQ(book->windowTitle(), QStringLiteral("거래처 관리"));
                book->listControl()->selectRow(0);
                // 도착지로 fills the destination from the selected client and closes the book.
                book->button(QStringLiteral("도착지로"))->click();
            });
    });
    tab.OpenClientBook();
    // As with a place pick, the edit shows the town, and the full client line goes under it and
    // into the tooltip.
    EXPECT_EQ(tab.destinationEdit()->text(), QStringLiteral("논현동"));
    EXPECT_EQ(tab.placeLine(false)->text(), QStringLiteral("도착: ") + kClientLine);
    EXPECT_TRUE(tab.destinationEdit()->toolTip().startsWith(kClientLine));

    // "닫기" in the origin/destination dialog changes nothing, so the line stays.
    OnNextModal<ClientEntryDialog>([](ClientEntryDialog* d) { d->button(QStringLiteral("닫기"))->click(); });
    // 닫기 closes the entry dialog without a change, so the destination and its line stay as they
    // were.
    tab.PickPlace(false);
    EXPECT_EQ(tab.placeLine(false)->text(), QStringLiteral("도착: ") + kClientLine);

    tab.resize(410, 550);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    // Once shown, the line is elided to fit. The tab keeps its 410-pixel width instead of widening
    // to fit the long address.
    EXPECT_TRUE(tab.placeLine(false)->shownText().endsWith(QStringLiteral("…")))
        << "too long for the tab: cut short, not widening it";
    EXPECT_EQ(tab.width(), 410);

    boxes_.answers = {core::BoxAnswer::Yes};
    tab.PlaceOrder();
    EXPECT_TRUE(
        boxes_.shown.at(0).text.contains(QStringLiteral("   도착장소 : ") + kClientLine + QLatin1Char('\r')));
    const auto orders = Sent(protocol::frametype::kOrder);
    ASSERT_EQ(orders.size(), 1u);
    const auto fields = protocol::SplitFields(orders[0].body, '\x01');
    ASSERT_GE(fields.size(), 29u);
    // Fields 18 to 28 are the destination. For a client, they hold its code, areas and display
    // name, its coordinates in stored order, then phone, person and department.
    const std::vector<std::string> destination(fields.begin() + 18, fields.begin() + 29);
    EXPECT_EQ(destination, (std::vector<std::string>{"P300", Cp949("서울"), Cp949("강남구"), Cp949("논현동"),
                                                     Cp949("논현주민센터"), "127.03", "37.51", "02-700-1000",
                                                     Cp949("김철수"), Cp949("총무"), ""}))
        << "the client as the origin/destination dialog would have given it";

    // The origin from the book, then a restart: the draft brings the names back.
    OnNextModal<clients::ClientBookDialog>([](clients::ClientBookDialog* book) {
        testsupport::WhenReady(
            book, [book] { return book->listControl()->model()->rowCount() == 1; },
            [book] {
                book->listControl()->selectRow(0);
                book->button(QStringLiteral("출발지로"))->click();
            });
    });
    // 출발지로 makes the client the origin, which then counts as a chosen origin.
    tab.OpenClientBook();
    EXPECT_EQ(tab.form().origin[kPlaceCode], "P300");
    tab.SaveDraftNow();
    // Destroying the tab before building a new one means the new tab must get the names back from
    // the draft alone.
    fresh.reset();
    OrderTab again(context_, nullptr);
    EXPECT_EQ(again.placeLine(true)->text(), QStringLiteral("출발: ") + kClientLine);
    core::SetSessionField(session_, 21, Cp949("역삼 본사"));
    // A chosen origin ignores changes to the session's base place.
    again.RefreshFromSession();
    EXPECT_EQ(again.placeLine(true)->text(), QStringLiteral("출발: ") + kClientLine)
        << "a chosen origin does not follow the base place";
    // Once the draft is removed, the next tab starts from the session's base place again.
    RemoveDraft(again.DraftPath());
    OrderTab base(context_, nullptr);
    core::SetSessionField(session_, 22, Cp949("서울 강남구 테헤란로 2"));
    // The base origin follows both session changes: the name set earlier, 역삼 본사, and the new
    // address.
    base.RefreshFromSession();
    EXPECT_EQ(base.placeLine(true)->text(), QStringLiteral("출발: 역삼 본사 (서울 강남구 테헤란로 2)"))
        << "the base place follows the account tab";
}

}  // namespace
}  // namespace order
