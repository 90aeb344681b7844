// "다시 주문": a history row made into the form of a new order, its places found by the place search or
// chosen by the user, and the tab filling itself without sending anything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/sessionfields.h"
#include "order/buttongrouprow.h"
#include "order/ordertab.h"
#include "order/placedorder.h"
#include "order/placesearchdialog.h"
#include "order/repeatorder.h"
#include "platform/cp949.h"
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

std::unique_ptr<core::CodeTable> Table(std::vector<std::pair<const char*, const char*>> rows) {
    std::vector<core::CodeEntry> entries;
    for (const auto& [code, name] : rows) entries.push_back({-1, code, Cp949(name), {code, Cp949(name)}});
    return std::make_unique<core::CodeTable>(std::move(entries));
}

// The row order in each table sets the indices checked below: payment has 현금 at 0, 신용 at 1 and 카드
// at 2, so a row paying by 카드 is expected at index 2.
void FillTables(core::BasicData& tables) {
    tables.Set(core::BasicTable::RouteType, Table({{"1", "편도"}, {"2", "왕복"}}));
    tables.Set(core::BasicTable::VehicleType, Table({{"18801", "오토바이"}, {"18802", "다마스"}}));
    tables.Set(core::BasicTable::GoodsType, Table({{"1", "서류"}, {"2", "소화물"}}));
    tables.Set(core::BasicTable::PaymentType, Table({{"1", "현금"}, {"2", "신용"}, {"3", "카드"}}));
    tables.Set(core::BasicTable::VehicleKind1, Table({{"1", "1톤"}}));
    tables.Set(core::BasicTable::VehicleKind2, Table({{"1", "카고"}}));
}

// Field numbers paired with values and written into the session record; field 6 is the same
// company name as the row's origin company, and field 13 holds 현금, the payment a repeated form
// falls back to when the row's payment is not in the table.
const std::vector<std::pair<int, std::string>> kSession = {{1, "K1"},
                                                           {3, "C1"},
                                                           {6, Cp949("한빛물산")},
                                                           {8, Cp949("김민준")},
                                                           {13, Cp949("현금")},
                                                           {15, "P100"},
                                                           {16, "37.5"},
                                                           {17, "127.0"},
                                                           {18, Cp949("서울")},
                                                           {19, Cp949("강남구")},
                                                           {20, Cp949("역삼동")},
                                                           {21, Cp949("역삼역")}};

// A complete history row: both places named and addressed, a payment in the table, a memo with
// CRLF and a valid reservation; each case below edits a fresh copy of it.
PastOrder Past() {
    PastOrder p;
    p.originName = Cp949("논현동");
    p.originAddress = Cp949("서울특별시 강남구 논현동 논현동 일대");
    p.originCompany = Cp949("한빛물산");
    p.destinationName = Cp949("교대역");
    p.destinationAddress = Cp949("서울특별시 서초구 서초동 교대역");
    p.destinationCompany = Cp949("미래상사");
    p.payment = Cp949("카드");
    p.memo = Cp949("경비실에\r\n맡겨 주세요");
    p.reservation = "2031-02-03 14:35";
    return p;
}

TEST(RepeatedFormTest, TakesWhatTheRowCarriesAndLeavesTheRestAtTheDefaults) {
    SessionRecord session{};
    for (const auto& [n, v] : kSession) core::SetSessionField(session, n, v);
    core::BasicData tables;
    FillTables(tables);
    // A form left from another order: other rows chosen, texts typed, a reservation, a typed orderer.
    OrderForm current;
    InitialiseForm(current, session, tables);
    // Route, vehicle and goods are moved off index 0 so the checks after each case can show
    // RepeatedForm starts them from the defaults instead of copying current.
    current.selected = {1, 1, 1, 0};
    current.goodsName = "box";
    current.remarks = "old";
    current.terminalPickupText = "T";
    // A stale destination code, so the loop can prove the row's destination is not joined to a
    // place left on the form.
    current.destination[kPlaceCode] = "P999";
    // The typed orderer is the one value from current that is expected to survive into the
    // repeated form.
    current.ordererTyped[0] = Cp949("박서준");
    current.cargo = {0, 0};

    // Each case names itself for SCOPED_TRACE, edits the row, then checks the form together with
    // the list of fields RepeatedForm could not take.
    struct Case {
        const char* what;
        void (*change)(PastOrder&);
        void (*check)(const OrderForm&, const std::vector<std::string>&);
    };
    const Case cases[] = {
        {"a whole row", [](PastOrder&) {},
         [](const OrderForm& f, const std::vector<std::string>& notTaken) {
             EXPECT_TRUE(notTaken.empty());
             EXPECT_EQ(f.Selected(Row::Payment), 2) << "카드 by its name";
             EXPECT_EQ(f.message, Cp949("경비실에\r\n맡겨 주세요"));
             EXPECT_TRUE(f.reserved);
             EXPECT_EQ(f.ReservationText(), "2031-02-03 14:35");
             // 14:35 gives hour index 14, the hour as written.
             EXPECT_EQ(f.hourIndex, 14);
             EXPECT_EQ(f.origin[kName], "") << "the customer's own company names an origin without a name";
             EXPECT_EQ(f.destination[kCompany], Cp949("미래상사"));
         }},
        {"an origin with a name of its own", [](PastOrder& p) { p.originCompany = Cp949("세광인쇄"); },
         [](const OrderForm& f, const std::vector<std::string>&) {
             EXPECT_EQ(f.origin[kName], Cp949("세광인쇄"));
         }},
        {"a payment the table lacks", [](PastOrder& p) { p.payment = Cp949("송금"); },
         [](const OrderForm& f, const std::vector<std::string>& notTaken) {
             EXPECT_EQ(f.Selected(Row::Payment), 0) << "the session's 현금";
             // An untaken field is reported by its Korean label, the same word that opens the
             // tab's notice line for it.
             EXPECT_EQ(notTaken, std::vector<std::string>{"지불유형"});
         }},
        {"no reservation", [](PastOrder& p) { p.reservation.clear(); },
         [](const OrderForm& f, const std::vector<std::string>& notTaken) {
             EXPECT_FALSE(f.reserved);
             // The date passed to RepeatedForm as today, 2030-01-01, is what stays on the picker
             // when the row has no reservation.
             EXPECT_EQ(f.reservationDate, "2030-01-01") << "today's date stays on the picker";
             EXPECT_TRUE(notTaken.empty());
         }},
        {"a reservation that is no time", [](PastOrder& p) { p.reservation = "2031-02-30 25:00"; },
         [](const OrderForm& f, const std::vector<std::string>& notTaken) {
             EXPECT_FALSE(f.reserved);
             EXPECT_EQ(notTaken, std::vector<std::string>{"예약시간"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per case, so one case's edit never reaches the next.
        PastOrder past = Past();
        c.change(past);
        std::vector<std::string> notTaken;
        // RepeatedForm gets the form now on screen, the row, the session, the tables and today's
        // date, and appends to notTaken the label of each row value it had to leave at the
        // default.
        const OrderForm f = RepeatedForm(current, past, session, tables, "2030-01-01", &notTaken);
        c.check(f, notTaken);
        // Whatever the row: its places wait to be resolved, the rest is as after login.
        EXPECT_EQ(f.origin[kPlaceCode], "") << "not the base place: the row's origin is resolved";
        EXPECT_EQ(f.destination[kPlaceCode], "") << "not the destination left on the form";
        // The places' texts take the row's names, which the tab later searches.
        EXPECT_EQ(f.originText, past.originName);
        EXPECT_EQ(f.destinationText, past.destinationName);
        EXPECT_EQ(f.Selected(Row::Route), 0);
        EXPECT_EQ(f.Selected(Row::Vehicle), 0);
        EXPECT_EQ(f.Selected(Row::Goods), 0);
        EXPECT_EQ(f.goodsName, "");
        EXPECT_EQ(f.remarks, "");
        EXPECT_EQ(f.terminalPickupText, "");
        EXPECT_EQ(f.ordererTyped[0], Cp949("박서준")) << "whoever orders now";
    }
}

// One place-search row: the id, a fixed second field, the place code made as "P" plus the id,
// province, district, town and display name, then fixed trailing values.
std::vector<std::string> Poi(const char* id, const char* province, const char* district, const char* town,
                             const char* display) {
    return {id,
            "T",
            std::string("P") + id,
            Cp949(province),
            Cp949(district),
            Cp949(town),
            Cp949(display),
            "02-1",
            "37.1",
            "127.1"};
}

TEST(SinglePlaceMatchTest, TakesOnlyTheOnePlaceWithTheRowsNameAndAddress) {
    // Rows 6 and 7 are identical and row 5 has an empty display name, so both the duplicate case
    // and the unnamed case can be checked.
    const protocol::RowList rows = protocol::ParseRowList(ScriptedPeer::Rows(
        {Poi("1", "서울특별시", "강남구", "논현동", "논현동"),
         Poi("2", "서울특별시", "강남구", "논현동", "논현주민센터"),
         Poi("3", "인천광역시", "남동구", "논현동", "논현동"),
         Poi("4", "서울특별시", "강남구", "논현동2", "논현2동"),
         Poi("5", "서울특별시", "서초구", "서초동", ""), Poi("6", "서울특별시", "중구", "명동", "명동"),
         Poi("7", "서울특별시", "중구", "명동", "명동")}));
    // code is the place code SinglePlaceMatch must return for the name and address, or nullptr
    // where it must return nothing.
    const struct {
        const char* name;
        const char* address;
        const char* code;  // nullptr: no single match
    } cases[] = {
        {"논현동", "서울특별시 강남구 논현동 논현동 일대", "P1"},
        {"논현동", "인천광역시 남동구 논현동 논현동 일대", "P3"},
        {"논현주민센터", "서울특별시 강남구 논현동 강남구 논현동 논현주민센터", "P2"},
        {"논현동", "서울특별시 강남구 논현동", "P1"},
        {"논현2동", "서울특별시 강남구 논현동2 일대", "P4"},
        {"논현2동", "서울특별시 강남구 논현동 일대", nullptr},
        {"논현동", "서울특별시 강남구 논현동2 일대", nullptr},
        {"서초동", "서울특별시 서초구 서초동 서초동 일대", "P5"},
        {"명동", "서울특별시 중구 명동 명동 일대", nullptr},
        {"역삼동", "서울특별시 강남구 역삼동 역삼동 일대", nullptr},
        {"논현동", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.address);
        const auto match = SinglePlaceMatch(rows, Cp949(c.name), Cp949(c.address));
        if (!c.code) {
            EXPECT_FALSE(match.has_value());
            continue;
        }
        ASSERT_TRUE(match.has_value());
        // The match keeps the search row's fields and comes back with state 0.
        EXPECT_EQ(match->fields[poi_field::kPlaceCode], c.code);
        EXPECT_EQ(match->state, 0);
    }
}

TEST(PlacedOrderTest, TheOrderNumberIsTheReplysFirstFieldWhenItIsANumber) {
    // The number is the first field of the reply's first row after the leading 1; trailing fields
    // of that row are ignored.
    EXPECT_EQ(OrderNumberOf(protocol::ParseRowList("1\x01"
                                                   "42\x01")),
              "42");
    EXPECT_EQ(OrderNumberOf(protocol::ParseRowList("1\x01"
                                                   "42\x02x\x01")),
              "42");
    // A leading 0, an empty reply, and a first field that is not digits all give an empty number.
    EXPECT_EQ(OrderNumberOf(protocol::ParseRowList("0\x01")), "");
    EXPECT_EQ(OrderNumberOf(protocol::ParseRowList("")), "");
    EXPECT_EQ(OrderNumberOf(protocol::ParseRowList("1\x01"
                                                   "OK\x01")),
              "");
}

// The tab against a scripted server whose place search answers by the text searched.
class RepeatOrderTabTest : public testsupport::ScreenFixture {
  protected:
    // Any place search whose body holds 논현동 returns two rows with different display names, so 논현동
    // has a single match; one holding 교대역 returns two identical rows, so the user must choose;
    // every other request gets the same 0 reply that gave no order number above.
    void SetUp() override {
        Start(
            [](std::size_t, const PeerRequest& r) {
                if (r.type == protocol::frametype::kPlaceSearch) {
                    if (r.body.find(Cp949("논현동")) != std::string::npos)
                        return PeerReply{
                            false, 'S',
                            ScriptedPeer::Rows({Poi("1", "서울특별시", "강남구", "논현동", "논현동"),
                                                Poi("2", "서울특별시", "강남구", "논현동", "논현주민센터")})};
                    if (r.body.find(Cp949("교대역")) != std::string::npos)
                        return PeerReply{
                            false, 'S',
                            ScriptedPeer::Rows({Poi("8", "서울특별시", "서초구", "서초동", "교대역"),
                                                Poi("9", "서울특별시", "서초구", "서초동", "교대역")})};
                    return PeerReply{false, 'S', "0\x01"};
                }
                return PeerReply{false, 'S', "0\x01"};
            },
            kSession);
        FillTables(tables_);
    }
    // Counts the requests of one frame type the peer has recorded, used to prove that repeating
    // never sends an order.
    std::size_t Sent(std::uint8_t type) const {
        std::size_t n = 0;
        for (const auto& r : peer_->Requests()) n += r.type == type;
        return n;
    }
};

TEST_F(RepeatOrderTabTest, ASingleMatchIsTakenAnAmbiguousPlaceIsAskedAndNothingIsSent) {
    OrderTab tab(context_, nullptr);
    QString title, line, searched;
    // The dialog for the ambiguous destination records its title, purpose line and search text,
    // waits until both rows are listed, then chooses the second, P9.
    OnNextModal<PlaceSearchDialog>([&](PlaceSearchDialog* poi) {
        title = poi->windowTitle();
        line = poi->purposeLabel() ? poi->purposeLabel()->text() : QString();
        searched = poi->searchEdit()->text();
        testsupport::WhenReady(
            poi, [poi] { return poi->listControl()->model()->rowCount() == 2; }, [poi] { poi->Choose(1); });
    });
    // RepeatOrder returns after both places are resolved, so every check below sees the finished
    // tab.
    tab.RepeatOrder(Past());

    // The origin resolves without a dialog, so the one modal seen is the destination's.
    EXPECT_EQ(tab.form().origin[kPlaceCode], "P1") << "the one 논현동 at the row's address, without asking";
    EXPECT_EQ(title, QStringLiteral("도착지 선택 — 교대역")) << "two 교대역 at one address: the user chooses";
    EXPECT_EQ(searched, QStringLiteral("교대역"));
    EXPECT_TRUE(line.contains(QStringLiteral("서울특별시 서초구 서초동 교대역"))) << line.toStdString();
    EXPECT_EQ(tab.form().destination[kPlaceCode], "P9");
    EXPECT_EQ(tab.originEdit()->text(), QStringLiteral("논현동"));
    // Each edit shows the chosen place's town field, while the place name stored on the form is
    // the display name.
    EXPECT_EQ(tab.destinationEdit()->text(), QStringLiteral("서초동"));
    EXPECT_EQ(tab.form().originPlace.name, Cp949("논현동"))
        << "the line under the edit names the place found";
    EXPECT_EQ(tab.form().destinationPlace.name, Cp949("교대역"));
    EXPECT_TRUE(tab.row(Row::Payment)->button(2)->isChecked()) << "카드";
    // The memo's CRLF is shown as a single line break.
    EXPECT_EQ(tab.messageEdit()->toPlainText(), QStringLiteral("경비실에\n맡겨 주세요"));
    EXPECT_TRUE(tab.reserveBox()->isChecked());
    EXPECT_EQ(tab.timeEdit()->text(), QStringLiteral("14:35"));
    // With every value taken and both places found, the notice stays hidden.
    EXPECT_FALSE(tab.repeatNoticeLabel()->isVisibleTo(&tab));
    EXPECT_EQ(Sent(protocol::frametype::kOrder), 0u) << "the user orders, not the repeat";
    // boxes_ records any message boxes shown; none are expected.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(RepeatOrderTabTest, APlaceTheUserDoesNotChooseIsSaidAndLeftForTheUser) {
    OrderTab tab(context_, nullptr);
    tab.show();
    PastOrder past = Past();
    // A payment the table lacks, so the notice gets a payment line as well.
    past.payment = Cp949("송금");
    // The user looks at the list the dialog found and closes it without a choice.
    OnNextModal<PlaceSearchDialog>([](PlaceSearchDialog* poi) {
        testsupport::WhenReady(
            poi, [poi] { return poi->listControl()->model()->rowCount() == 2; }, [poi] { poi->reject(); });
    });
    tab.RepeatOrder(past);

    EXPECT_EQ(tab.form().destination[kPlaceCode], "") << "no place is guessed";
    EXPECT_EQ(tab.destinationEdit()->text(), QStringLiteral("교대역")) << "the row's name, to search again";
    EXPECT_TRUE(tab.repeatNoticeLabel()->isVisibleTo(&tab));
    EXPECT_EQ(tab.repeatNoticeLabel()->text(),
              QStringLiteral("도착지를 찾지 못했습니다. 직접 입력해 주세요.\n"
                             "지불유형은 접수이력의 값을 쓸 수 없어 처음 값으로 두었습니다."));
    // Focus goes to the destination edit, the field the user must still complete.
    EXPECT_EQ(tab.focusWidget(), tab.destinationEdit());

    // A place the user then finds clears its line.
    OnNextModal<PlaceSearchDialog>([](PlaceSearchDialog* poi) {
        testsupport::WhenReady(
            poi, [poi] { return poi->listControl()->model()->rowCount() == 2; }, [poi] { poi->Choose(0); });
    });
    // Return in the destination edit searches its text again; choosing the first row gives P8 and
    // removes the destination line from the notice.
    QTest::keyClick(tab.destinationEdit(), Qt::Key_Return);
    EXPECT_EQ(tab.form().destination[kPlaceCode], "P8");
    EXPECT_EQ(tab.repeatNoticeLabel()->text(),
              QStringLiteral("지불유형은 접수이력의 값을 쓸 수 없어 처음 값으로 두었습니다."));
    // And a payment the user chooses, the last line.
    tab.row(Row::Payment)->button(1)->click();
    EXPECT_FALSE(tab.repeatNoticeLabel()->isVisibleTo(&tab));
    EXPECT_EQ(Sent(protocol::frametype::kOrder), 0u);
}

// The repeat's place dialog, built with its purpose text, must have a name on each of its
// controls.
TEST_F(RepeatOrderTabTest, EveryControlOfTheRepeatsDialogHasAName) {
    PlaceSearchDialog poi(context_, QStringLiteral("교대역"));
    poi.SetPurpose(QStringLiteral("도착지 선택 — 교대역"), QStringLiteral("다시 주문할 도착지: 교대역"));
    EXPECT_EQ(testsupport::UnnamedControls(&poi), std::vector<std::string>());
}

}  // namespace
}  // namespace order
