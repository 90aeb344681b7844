// The order form's logic without a window: the request, the confirmation, defaults, place mappings,
// the fee text, terminal pickup details and the draft.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/sessionfields.h"
#include "order/feeinquiry.h"
#include "order/orderdraft.h"
#include "order/orderform.h"
#include "order/pickerpopup.h"
#include "order/placelabel.h"
#include "order/poisearch.h"
#include "order/terminalpickup.h"
#include "platform/cp949.h"
#include "protocol/fields.h"

namespace order {
namespace {

using namespace clients::client_field;
using platform::Cp949;

// Builds a code table from code/name pairs: each entry gets -1, the code, the CP949 name, and a
// code/name pair.
std::unique_ptr<core::CodeTable> Table(std::vector<std::pair<const char*, const char*>> rows) {
    std::vector<core::CodeEntry> entries;
    for (const auto& [code, name] : rows) entries.push_back({-1, code, Cp949(name), {code, Cp949(name)}});
    return std::make_unique<core::CodeTable>(std::move(entries));
}

// Fixture holding six basic tables and a session. Tests that replace a table call SetUp again, so
// each case starts from these values.
class OrderLogicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tables.Set(core::BasicTable::RouteType, Table({{"1", "편도"}, {"2", "왕복"}}));
        tables.Set(core::BasicTable::VehicleType, Table({{"18801", "오토바이"},
                                                         {"18802", "다마스"},
                                                         {"18803", "라보"},
                                                         {"18804", "화물"},
                                                         {"18805", "지하철"}}));
        tables.Set(core::BasicTable::GoodsType, Table({{"1", "서류"}, {"2", "소화물"}}));
        // Two payment entries named 현금 (codes 1 and 5) show that the default payment picks the
        // later one, index 2.
        tables.Set(core::BasicTable::PaymentType, Table({{"1", "현금"}, {"3", "카드"}, {"5", "현금"}}));
        tables.Set(core::BasicTable::VehicleKind1, Table({{"1", "1톤"}, {"2", "2.5톤"}}));
        tables.Set(core::BasicTable::VehicleKind2, Table({{"1", "카고"}, {"2", "탑차"}, {"3", "윙바디"}}));
        // Session fields by number. The expectations below show 15 becoming the base place code,
        // 16 and 17 its latitude and longitude, 13 the default payment name, and 23 a value the
        // draft must not carry.
        const std::pair<int, std::string> fields[] = {{1, "K0000001"},
                                                      {2, "1000"},
                                                      {3, "C11153"},
                                                      {4, "demo"},
                                                      {7, Cp949("총무팀")},
                                                      {8, Cp949("김민준")},
                                                      {9, "02-555-0101"},
                                                      {12, "010-1111-2222"},
                                                      {13, Cp949("현금")},
                                                      {15, "P100"},
                                                      {16, "37.5006"},
                                                      {17, "127.0365"},
                                                      {18, Cp949("서울")},
                                                      {19, Cp949("강남구")},
                                                      {20, Cp949("역삼동")},
                                                      {21, Cp949("역삼역")},
                                                      {22, Cp949("역삼동 1번지")},
                                                      {23, Cp949("비밀")}};
        for (const auto& [n, v] : fields) core::SetSessionField(session, n, v);
    }

    // A destination found by the place search of the order form.
    static PoiRecord Poi() {
        // The order form's caller swaps the last two columns, so this row's 127.0140 ends up as
        // the entry's latitude and 37.4934 as its longitude.
        PoiRecord p;
        p.fields = {"77",
                    "T",
                    "P200",
                    Cp949("서울"),
                    Cp949("서초구"),
                    Cp949("서초동"),
                    Cp949("교대역"),
                    "02-3000-1000",
                    "127.0140",
                    "37.4934"};
        return p;
    }

    core::BasicData tables;
    // Zero-initialised here, then filled by SetUp.
    SessionRecord session{};
};

TEST_F(OrderLogicTest, InitialFormTakesTheBasePlaceAndTheLastMatchingPayment) {
    OrderForm form;
    InitialiseForm(form, session, tables);
    EXPECT_EQ(form.origin[kPlaceCode], "P100");
    EXPECT_EQ(form.origin[kTown], Cp949("역삼동"));
    EXPECT_EQ(form.origin[kDisplayName], Cp949("역삼역"));
    EXPECT_EQ(form.origin[kDetail], Cp949("역삼동 1번지"));
    EXPECT_EQ(form.origin[kLongitude], "127.0365") << "경도 from session field 17";
    EXPECT_EQ(form.origin[kLatitude], "37.5006");
    EXPECT_EQ(form.origin.position, -1);
    EXPECT_EQ(form.originText, Cp949("역삼역"));
    EXPECT_EQ(form.Selected(Row::Payment), 2) << "the later of two entries named 현금";
    // DefaultPaymentIndex falls back to 0 both for an empty table and for a name the table lacks.
    EXPECT_EQ(DefaultPaymentIndex(core::CodeTable{}, Cp949("현금")), 0);
    EXPECT_EQ(DefaultPaymentIndex(tables.PaymentTypeTable(), Cp949("없음")), 0);

    // Emptying session field 15 leaves the origin without a place code and with an empty text.
    SessionRecord noBase = session;
    core::SetSessionField(noBase, 15, "");
    OrderForm plain;
    InitialiseForm(plain, noBase, tables);
    EXPECT_EQ(plain.origin[kPlaceCode], "");
    EXPECT_EQ(plain.originText, "");
}

TEST_F(OrderLogicTest, RequestCarriesTheFortyThreeFieldsInTheirPlaces) {
    OrderForm form;
    InitialiseForm(form, session, tables);
    TakePoi(form.destination, Poi(), PoiCaller::OrderOrAccount);
    form.message = Cp949("조심히\r\n부탁");
    form.goodsName = Cp949("서류 봉투");
    form.remarks = "R";
    // The origin's 경도 and 위도 come from session fields 17 and 16, while the destination's come from
    // the Poi's last and second-to-last columns.
    const std::vector<std::string> expected = {
        "K0000001", "1000", "C11153", Cp949("김민준"), Cp949("총무팀"), "02-555-0101", "010-1111-2222",
        // origin: code, areas, display, 경도, 위도, phone, name, department, empty
        "P100", Cp949("서울"), Cp949("강남구"), Cp949("역삼동"), Cp949("역삼역"), "127.0365", "37.5006", "",
        "", "", "",
        // destination from the place search: the "위도" column goes to 경도 and back
        "P200", Cp949("서울"), Cp949("서초구"), Cp949("서초동"), Cp949("교대역"), "37.4934", "127.0140",
        "02-3000-1000", "", "", "", "10", "1", "18801", "0", "0", "1", "5", Cp949("조심히\r\n부탁"),
        Cp949("서류 봉투"), "R", "", "", "", ""};
    EXPECT_EQ(OrderRequestFields(form, session, tables), expected);
    // The framed request must be exactly BuildRequest applied to the same 43 fields.
    EXPECT_EQ(OrderRequest(form, session, tables), protocol::BuildRequest(expected));
}

// Each case re-runs SetUp, changes a freshly initialised form, and checks only its listed 1-based
// fields, so a case that replaces a table cannot leak into the next one.
TEST_F(OrderLogicTest, CargoReservationTerminalAndClientBookCases) {
    struct Case {
        const char* name;
        std::function<void(OrderForm&)> change;
        std::vector<std::pair<std::size_t, std::string>> fields;  // 1-based field number, value
    };
    const Case cases[] = {
        {"cargo truck takes both cargo codes",
         [](OrderForm& f) {
             // Vehicle index 3 is 18804 화물. With cargo {1, 2}, fields 33 and 34 carry "3" and "2",
             // the codes of VehicleKind2 index 2 and VehicleKind1 index 1.
             f.Selected(Row::Vehicle) = 3, f.cargo = {1, 2};
         },
         {{32, "18804"}, {33, "3"}, {34, "2"}}},
        {"fourth button of another code sends none",
         [&](OrderForm& f) {
             // With a replaced vehicle table whose fourth code is 9, both cargo fields are "0"
             // even though cargo indices are set.
             tables.Set(core::BasicTable::VehicleType,
                        Table({{"1", "A"}, {"2", "B"}, {"3", "C"}, {"9", "D"}}));
             f.Selected(Row::Vehicle) = 3, f.cargo = {1, 2};
         },
         {{32, "9"}, {33, "0"}, {34, "0"}}},
        {"a list left without a choice is never looked up",
         [](OrderForm& f) {
             // kind1 -1 means no choice and kind2 7 is past the table; both give "0".
             f.Selected(Row::Vehicle) = 3, f.cargo = {-1, 7};
         },
         {{33, "0"}, {34, "0"}}},
        {"reservation",
         [](OrderForm& f) { f.reserved = true, f.reservationDate = "2026-12-24", f.hourText = "14"; },
         {{40, "2026-12-24 14:00"}}},
        {"reservation box clear", [](OrderForm& f) { f.reservationDate = "2026-12-24"; }, {{40, ""}}},
        {"terminal pickup",
         [](OrderForm& f) {
             f.terminalPickupText =
                 "A\x02"
                 "B";
         },
         {{43,
           "A\x02"
           "B"}}},
        {"client-book destination",
         [](OrderForm& f) {
             f.destination[kCompany] = Cp949("퀵상사");
             f.destination[kName] = Cp949("본사");
             f.destination[kDepartment] = Cp949("영업부");
             f.destination[kPhone1] = "02-1";
             f.destination[kPlaceCode] = "P300";
             f.destination[kLongitude] = "127.1";
             f.destination[kLatitude] = "37.1";
         },
         {{19, "P300"},
          {24, "127.1"},
          {25, "37.1"},
          {26, "02-1"},
          {27, Cp949("본사")},
          {28, Cp949("영업부")}}},
        {"what the user typed over the orderer's texts, the rest from the session",
         [](OrderForm& f) {
             // ordererTyped index 0 overrides field 4 and an empty index 3 sends an empty field 7,
             // while untouched indices keep the session values.
             f.ordererTyped[0] = Cp949("박서준");
             f.ordererTyped[3] = "";
         },
         {{4, Cp949("박서준")}, {5, Cp949("총무팀")}, {6, "02-555-0101"}, {7, ""}}},
        {"selection past an empty table",
         [&](OrderForm& f) {
             // An empty goods table with selection 0 sends an empty field 35 instead of reading
             // past the table.
             tables.Set(core::BasicTable::GoodsType, std::make_unique<core::CodeTable>());
             f.Selected(Row::Goods) = 0;
         },
         {{35, ""}}},
    };
    for (const auto& c : cases) {
        SetUp();
        OrderForm form;
        InitialiseForm(form, session, tables);
        c.change(form);
        const auto fields = OrderRequestFields(form, session, tables);
        // The ASSERT stops the test on a wrong count before fields[n - 1] is indexed.
        ASSERT_EQ(fields.size(), 43u) << c.name;
        for (const auto& [n, value] : c.fields) EXPECT_EQ(fields[n - 1], value) << c.name << " field " << n;
    }
}

TEST_F(OrderLogicTest, ConfirmationListsPlacesChoicesAndReservation) {
    OrderForm form;
    InitialiseForm(form, session, tables);
    form.destination[kTown] = Cp949("서초동");
    // Vehicle index 1 is 다마스; goods and payment keep the defaults set by InitialiseForm.
    form.Selected(Row::Vehicle) = 1;
    EXPECT_EQ(platform::Cp949ToUtf8(ConfirmationText(form, tables)),
              "다음과 같이 접수하시겠습니까 ?\r"
              "   출 발 지 : 역삼동\r"
              "   도 착 지 : 서초동\r"
              "   차량종류 : 다마스\r"
              "   물품종류 : 서류\r"
              "   지불유형 : 현금\r"
              "   예약시간 : \r");
    // A form that was never initialised, checked against empty tables, gives empty place names;
    // with no hour or minute set, its reservation reads 09:00 after the date.
    OrderForm empty;
    empty.reserved = true;
    empty.reservationDate = "2026-12-24";
    const std::string text = platform::Cp949ToUtf8(ConfirmationText(empty, core::BasicData{}));
    EXPECT_NE(text.find("   출 발 지 : \r"), std::string::npos);
    EXPECT_NE(text.find("   예약시간 : 2026-12-24 09:00\r"), std::string::npos);
}

TEST_F(OrderLogicTest, ChosenPlacesAreNamedByTheirOwnNameAndAddressWithoutChangingTheRequest) {
    clients::ClientEntry client;
    const char* values[] = {"한빛상사", "김철수", "총무",         "02-1", "",      "",     "P300", "서울",
                            "강남구",   "논현동", "논현주민센터", "",     "127.1", "37.5", ""};
    // The values fill the entry in field order, one for each of the kCount fields.
    for (std::size_t f = 0; f < kCount; ++f) client[f] = Cp949(values[f]);
    clients::ClientEntry withDetail = client;
    withDetail[kDetail] = Cp949("학동로 12 3층");
    clients::ClientEntry onlyTown = client;
    // When the display name equals the town and there is no company, the label's name is just the
    // person's name and the address stops at the town.
    onlyTown[kDisplayName] = onlyTown[kTown];
    onlyTown[kCompany] = "";
    SessionRecord noBase = session;
    // Without a base place code, the base label is empty in both name and address.
    core::SetSessionField(noBase, 15, "");
    const struct {
        const char* what;
        PlaceLabel label;
        const char* name;
        const char* address;
        const char* text;
    } cases[] = {
        {"a place-search row: 표시동 and the three areas", PlaceLabelOfPoi(Poi()), "교대역",
         "서울 서초구 서초동", "교대역 (서울 서초구 서초동)"},
        {"a client without 상세지명: its 표시동 ends the address", PlaceLabelOfClient(client),
         "한빛상사 김철수", "서울 강남구 논현동 논현주민센터",
         "한빛상사 김철수 (서울 강남구 논현동 논현주민센터)"},
        {"a client with 상세지명", PlaceLabelOfClient(withDetail), "한빛상사 김철수",
         "서울 강남구 논현동 학동로 12 3층", "한빛상사 김철수 (서울 강남구 논현동 학동로 12 3층)"},
        {"no company, a 표시동 that is the 동", PlaceLabelOfClient(onlyTown), "김철수", "서울 강남구 논현동",
         "김철수 (서울 강남구 논현동)"},
        {"the base place", PlaceLabelOfBase(session), "역삼역", "역삼동 1번지", "역삼역 (역삼동 1번지)"},
        {"no base place", PlaceLabelOfBase(noBase), "", "", ""},
        {"only an address", PlaceLabel{"", Cp949("서울 강남구")}, "", "서울 강남구", "서울 강남구"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.label.name, Cp949(c.name)) << c.what;
        EXPECT_EQ(c.label.address, Cp949(c.address)) << c.what;
        EXPECT_EQ(PlaceLabelText(c.label), Cp949(c.text)) << c.what;
    }

    OrderForm form;
    InitialiseForm(form, session, tables);
    EXPECT_EQ(form.originPlace, PlaceLabelOfBase(session)) << "the base place is the first origin";
    TakePoi(form.destination, Poi(), PoiCaller::OrderOrAccount);
    const auto request = OrderRequestFields(form, session, tables);
    // The label is set only after the request has been taken, so any change to the request would
    // come from the label alone.
    form.destinationPlace = PlaceLabelOfPoi(Poi());
    EXPECT_EQ(OrderRequestFields(form, session, tables), request) << "the names are never sent";
    EXPECT_EQ(platform::Cp949ToUtf8(PlaceConfirmationLines(form.originPlace, form.destinationPlace)),
              "   출발장소 : 역삼역 (역삼동 1번지)\r"
              "   도착장소 : 교대역 (서울 서초구 서초동)\r");
    EXPECT_EQ(PlaceConfirmationLines({}, {}), "") << "no line for a side nothing was chosen for";

    const auto back = ParseDraft(DraftText("1000", "demo", form), "1000", "demo");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->destinationPlace, form.destinationPlace) << "kept with the draft";
    EXPECT_EQ(back->originPlace, form.originPlace);
    // Cuts every line that starts at an originPlace. or destinationPlace. key, up to and including
    // its newline.
    std::string older = DraftText("1000", "demo", form);
    for (const char* key : {"originPlace.", "destinationPlace."})
        for (std::size_t at; (at = older.find(key)) != std::string::npos;)
            older.erase(at, older.find('\n', at) + 1 - at);
    const auto old = ParseDraft(older, "1000", "demo");
    ASSERT_TRUE(old) << "a draft written before the names were kept still reads";
    EXPECT_TRUE(old->destinationPlace.empty());
    EXPECT_EQ(old->destination[kPlaceCode], "P200");

    OrderForm fresh;
    InitialiseForm(fresh, session, tables);
    OrderForm spoiled = form;
    // A 0x02 inside the town makes CheckRestoredDraft put the destination back to fresh's, whose
    // label is empty.
    spoiled.destination[kTown] = "x\x02y";
    CheckRestoredDraft(spoiled, fresh, tables);
    EXPECT_TRUE(spoiled.destinationPlace.empty()) << "a place put back to the fresh form's loses its name";
}

TEST(PlaceSearch, CallersTakeTheCoordinateColumnsAsTheyAlwaysHave) {
    PoiRecord poi;
    poi.fields = {"1", "T", "P9", "a", "b", "c", "d", "tel", "LON", "LAT"};
    clients::ClientEntry order, dialog;
    order[kName] = "kept";
    // The order caller keeps kName and swaps the coordinate columns, while the dialog caller takes
    // them as they stand.
    TakePoi(order, poi, PoiCaller::OrderOrAccount);
    TakePoi(dialog, poi, PoiCaller::ClientEntryDialog);
    for (const auto* e : {&order, &dialog}) {
        EXPECT_EQ((*e)[kPhone1], "tel");
        EXPECT_EQ((*e)[kPlaceCode], "P9");
        EXPECT_EQ((*e)[kProvince], "a");
        EXPECT_EQ((*e)[kTown], "c");
        EXPECT_EQ((*e)[kDisplayName], "d");
    }
    EXPECT_EQ(order[kLongitude], "LAT");
    EXPECT_EQ(order[kLatitude], "LON");
    EXPECT_EQ(dialog[kLongitude], "LON");
    EXPECT_EQ(dialog[kLatitude], "LAT");
    EXPECT_EQ(order[kName], "kept");
    // Each part of the place request, the search text last, ends with 0x01.
    EXPECT_EQ(PoiRequest(Cp949("교대역")), "C11153\x01O96271\x01" + Cp949("교대역") + "\x01");
    const std::pair<std::string, bool> lengths[] = {
        {Cp949("교대"), true}, {Cp949("교"), false}, {"abc", false}, {"abcd", true}, {"", false}};
    for (const auto& [text, ok] : lengths) EXPECT_EQ(LongEnoughToSearch(text), ok) << text;
}

TEST(FeeInquiry, MessageListsEveryVehicleWithAmountsAndTheVehicleLineFindsItsColumn) {
    core::ServiceReply reply;
    reply.delivered = true;
    reply.status = 'S';
    // The reply has a count of 2, then a row of two place names and six amounts separated by 0x02,
    // then a short second row; the amount "abc" shows as 0.
    reply.rows = protocol::ParseRowList("2\x01" + Cp949("역삼역") + "\x02" + Cp949("교대역") +
                                        "\x02"
                                        "12000\x02"
                                        "abc\x02"
                                        "-1500\x02"
                                        "1234567\x02"
                                        "0\x02"
                                        "9000\x01"
                                        "x\x02y\x01");
    const auto quote = ParseFeeReply(reply);
    ASSERT_TRUE(quote);
    // Each vehicle line pads its label to a fixed width and groups digits with commas, negatives
    // included.
    EXPECT_EQ(platform::Cp949ToUtf8(FeeMessage(*quote)),
              "역삼역에서 교대역까지 예상금액은 다음과 같습니다.\r"
              "\t오토바이 : 12,000 원\r"
              "\t다 마 스 : 0 원\r"
              "\t라    보 : -1,500 원\r"
              "\t화    물 : 1,234,567 원\r"
              "\t지 하 철 : 0 원\r"
              "\t배    달 : 9,000 원");
    EXPECT_EQ(FeeForVehicle(*quote, Cp949("화물")), 1234567);
    // A vehicle name with no column gives no fee at all, rather than zero.
    EXPECT_FALSE(FeeForVehicle(*quote, Cp949("퀵서비스")));

    // Status S with zero rows fails, and a status other than S fails as well.
    reply.rows = protocol::ParseRowList("0\x01");
    EXPECT_FALSE(ParseFeeReply(reply)) << "status S with no row";
    reply.status = 'X';
    EXPECT_FALSE(ParseFeeReply(reply));

    OrderForm form;
    // An origin counts as chosen by its place code only, and the origin is checked before the
    // destination.
    EXPECT_EQ(MissingPlaceMessage(form), "출발지를 선택하세요.");
    form.origin[kTown] = Cp949("역삼동");  // a name without a place code is no place
    EXPECT_EQ(MissingPlaceMessage(form), "출발지를 선택하세요.");
    form.origin[kPlaceCode] = "P1";
    EXPECT_EQ(MissingPlaceMessage(form), "도착지를 선택하세요.");
    form.destination[kPlaceCode] = "P2";
    EXPECT_EQ(MissingPlaceMessage(form), "");
}

TEST(TerminalPickup, FirstMissingValueInTheWrittenOrderAndTheJoinedText) {
    const TerminalPickupValues full{"KTX", "T-1", Cp949("부산"), "09:00", "2026-12-24", "12:00", "A", "B"};
    EXPECT_EQ(MissingValueMessage(full), "");
    EXPECT_EQ(TerminalPickupText(full), "KTX\x02T-1\x02" + Cp949("부산") +
                                            "\x02"
                                            "09:00\x02"
                                            "2026-12-24 12:00\x02"
                                            "A\x02"
                                            "B");
    const std::pair<std::string TerminalPickupValues::*, const char*> order[] = {
        {&TerminalPickupValues::carrier, "운송차편을 입력하세요!!!"},
        {&TerminalPickupValues::ticket, "물표번호를 입력하세요!!!"},
        {&TerminalPickupValues::area, "출발지역을 입력하세요!!!"},
        {&TerminalPickupValues::departure, "출발시간을 입력하세요!!!"},
        {&TerminalPickupValues::arrivalDate, "도착일시를 입력하세요!!!"},
        {&TerminalPickupValues::arrivalTime, "도착시간을 입력하세요!!!"},
        {&TerminalPickupValues::sender, "보낸사람을 입력하세요!!!"},
        {&TerminalPickupValues::receiver, "받는사람을 입력하세요!!!"},
    };
    // Emptying every value from the last one forwards: the message is always the first empty one's.
    TerminalPickupValues v = full;
    for (auto it = std::rbegin(order); it != std::rend(order); ++it) {
        // v.*(member) assigns through the pointer to member, so v keeps every value emptied in
        // earlier steps.
        v.*(it->first) = "";
        EXPECT_EQ(MissingValueMessage(v), it->second);
    }
}

TEST(Pickers, AnIndexOutsideTheListSelectsNothing) {
    // Each case is index, count and expected result: an index in [0, count) is kept, and anything
    // else, including any index into an empty list, gives -1.
    const std::tuple<int, int, int> cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, -1}, {-1, 3, -1}, {0, 0, -1}};
    for (const auto& [index, count, shown] : cases) EXPECT_EQ(ClampedIndex(index, count), shown);
}

TEST_F(OrderLogicTest, DraftRoundTripsForTheSameBranchAndUserOnly) {
    OrderForm form;
    InitialiseForm(form, session, tables);
    TakePoi(form.destination, Poi(), PoiCaller::OrderOrAccount);
    form.Selected(Row::Vehicle) = 3;
    form.cargo = {-1, 2};
    form.reserved = true;
    form.reservationDate = "2026-12-24";
    // The hour, minute, message, remarks and terminal values carry line breaks, a backslash, '=',
    // 0x01 and 0x02, all of which the draft text must bring back unchanged.
    form.hourIndex = 14, form.hourText = "14", form.minuteIndex = 3, form.minuteText = "30";
    form.message = Cp949("첫 줄\r\n둘째 줄 \\ 끝");
    form.remarks = "a=b";
    form.terminalPickupText = "x\x02y\x01z";
    form.destinationText = Cp949("서초동");

    const std::string text = DraftText("1000", "demo", form);
    EXPECT_EQ(text.find(Cp949("비밀")), std::string::npos) << "보안메모 is not part of it";
    // A draft parses only for the branch and user it was written for, and text that is not a draft
    // gives nullopt.
    EXPECT_FALSE(ParseDraft(text, "1000", "demo2"));
    EXPECT_FALSE(ParseDraft(text, "2000", "demo"));
    EXPECT_FALSE(ParseDraft("not a draft", "1000", "demo"));
    const auto back = ParseDraft(text, "1000", "demo");
    ASSERT_TRUE(back);
    // Equality is checked through the request fields plus the values the request does not carry:
    // cargo kind1 -1, the edit texts and hourIndex.
    EXPECT_EQ(OrderRequestFields(*back, session, tables), OrderRequestFields(form, session, tables));
    EXPECT_EQ(back->cargo.kind1, -1);
    EXPECT_EQ(back->destinationText, form.destinationText);
    EXPECT_EQ(back->originText, form.originText);
    EXPECT_EQ(back->hourIndex, 14);

    // The process id in the folder name keeps concurrent test runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("draft-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string folder = dir.string() + "/";
    const std::string path = DraftPath(folder, "1000", "demo");
    ASSERT_TRUE(SaveDraft(path, "1000", "demo", form));
    // A successful SaveDraft leaves no .tmp file behind.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    ASSERT_TRUE(LoadDraft(path, "1000", "demo"));
    // After RemoveDraft, loading the same path gives nothing.
    RemoveDraft(path);
    EXPECT_FALSE(LoadDraft(path, "1000", "demo"));
    std::filesystem::remove_all(dir);
}

TEST_F(OrderLogicTest, EveryUserKeepsADraftOfTheirOwnAndTheSharedFileGoesToItsOwner) {
    const auto dir = std::filesystem::temp_directory_path() / ("draft-users-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string folder = dir.string() + "/";
    // The file name is OrderDraft-<branch>-<user>.txt inside the folder.
    EXPECT_EQ(DraftPath(folder, "1000", "demo"), folder + "OrderDraft-1000-demo.txt");
    // Joined plainly with '-', branch 1000 with user a-b and branch 1000-a with user b would give
    // the same name, so the two paths must differ.
    EXPECT_NE(DraftPath(folder, "1000", "a-b"), DraftPath(folder, "1000-a", "b")) << "no two users share one";
    // A user name of ../x yields no '/' after the folder, so the draft stays inside it.
    EXPECT_EQ(DraftPath(folder, "1000", "../x").find('/', folder.size()), std::string::npos);

    OrderForm mine, theirs;
    mine.goodsName = "mine";
    theirs.goodsName = "theirs";
    ASSERT_TRUE(SaveDraft(DraftPath(folder, "1000", "demo"), "1000", "demo", mine));
    ASSERT_TRUE(SaveDraft(DraftPath(folder, "1000", "demo2"), "1000", "demo2", theirs));
    EXPECT_EQ(LoadUserDraft(folder, "1000", "demo")->goodsName, "mine");
    EXPECT_EQ(LoadUserDraft(folder, "1000", "demo2")->goodsName, "theirs");

    // A draft from before drafts were kept per user is read back for its owner only, then kept as theirs.
    std::filesystem::remove(DraftPath(folder, "1000", "demo2"));
    const std::string shared = folder + kSharedDraftFileName;
    ASSERT_TRUE(SaveDraft(shared, "1000", "demo2", theirs));
    // A draft for another branch and user gives nothing and leaves the shared file in place.
    EXPECT_FALSE(LoadUserDraft(folder, "2000", "other"));
    EXPECT_TRUE(std::filesystem::exists(shared));
    // Its owner gets the draft, after which the shared file is gone and the draft sits at the
    // owner's own path.
    EXPECT_EQ(LoadUserDraft(folder, "1000", "demo2")->goodsName, "theirs");
    EXPECT_FALSE(std::filesystem::exists(shared));
    EXPECT_EQ(LoadDraft(DraftPath(folder, "1000", "demo2"), "1000", "demo2")->goodsName, "theirs");
    std::filesystem::remove_all(dir);
}

TEST_F(OrderLogicTest, RestoredDraftValuesThatCouldNotBeTypedAreReplacedAndNamed) {
    OrderForm fresh;
    InitialiseForm(fresh, session, tables);
    fresh.reservationDate = "2026-12-24";
    struct Case {
        const char* name;
        std::function<void(OrderForm&)> spoil;
        std::vector<std::string> replaced;
    };
    const Case cases[] = {
        {"a sound draft", [](OrderForm& f) { f.message = Cp949("첫 줄\r\n둘째 줄"); }, {}},
        {"separator in a text",
         [](OrderForm& f) {
             f.goodsName =
                 "a\x01"
                 "b";
         },
         {"물품명"}},
        {"NUL in a text", [](OrderForm& f) { f.remarks = std::string("a\0b", 3); }, {"기타사항"}},
        {"bytes that are no CP949", [](OrderForm& f) { f.message = "\xFF\xFF"; }, {"전달사항"}},
        {"a place is replaced whole",
         [](OrderForm& f) {
             f.destination[kPlaceCode] = "P9";
             f.destination[kTown] =
                 "x\x02"
                 "y";
         },
         {"도착지"}},
        {"typed orderer text", [](OrderForm& f) { f.ordererTyped[2] = "0\x01"; }, {"전화번호"}},
        {"terminal details need their seven parts",
         [](OrderForm& f) { f.terminalPickupText = "a\x02b"; },
         {"터미널픽업"}},
        {"a button past the table", [](OrderForm& f) { f.Selected(Row::Route) = 6; }, {"경로구분"}},
        {"a cargo index past the table", [](OrderForm& f) { f.cargo.kind2 = 3; }, {"차종 선택"}},
        {"an hour that is not the picker's",
         [](OrderForm& f) {
             f.reserved = true;
             f.hourText = "";
         },
         {"예약시간"}},
        {"a date that is no date",
         [](OrderForm& f) {
             f.reserved = true;
             // A day past the month's end is not accepted as a date.
             f.reservationDate = "2026-02-30";
         },
         {"예약 날짜"}},
        {"without a reservation its time is mended quietly", [](OrderForm& f) { f.minuteText = "35"; }, {}},
    };
    // Every case starts from fresh plus a valid seven-part terminal text, so only what the case
    // spoils can be named.
    for (const auto& c : cases) {
        OrderForm form = fresh;
        form.terminalPickupText =
            "A\x02"
            "B\x02"
            "C\x02"
            "D\x02"
            "E\x02"
            "F\x02"
            "G";
        c.spoil(form);
        const OrderForm spoiled = form;
        // CheckRestoredDraft returns the captions of the replaced values; a second call on the
        // mended form must name nothing.
        EXPECT_EQ(CheckRestoredDraft(form, fresh, tables), c.replaced) << c.name;
        if (c.replaced.empty()) continue;
        // Only the named value went back to the fresh form's.
        EXPECT_NE(DraftText("1000", "demo", form), DraftText("1000", "demo", spoiled)) << c.name;
        EXPECT_EQ(CheckRestoredDraft(form, fresh, tables), std::vector<std::string>{}) << c.name;
    }
}

TEST(Reservation, APassedOrUnreadableReservationCountsAsPassed) {
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 match the cases' dates at 10:00
    // local time; tm_isdst -1 lets mktime decide daylight saving.
    tm.tm_year = 126, tm.tm_mon = 11, tm.tm_mday = 13, tm.tm_hour = 10, tm.tm_min = 0, tm.tm_isdst = -1;
    const std::time_t now = std::mktime(&tm);
    const struct {
        bool reserved;
        const char* date;
        const char* hour;
        const char* minute;
        bool passed;
    } cases[] = {{true, "2026-12-13", "09", "50", true},
                 {true, "2026-12-13", "10", "10", false},
                 {true, "2026-12-12", "23", "50", true},
                 {true, "2026-12-14", "00", "00", false},
                 {false, "2020-01-01", "00", "00", false},
                 {true, "2026-12-13", "", "30", true},
                 {true, "", "10", "30", true}};
    // From the cases: 09:50 on the same day has passed while 10:10 has not, the previous day's
    // 23:50 has passed, and the next day's 00:00 has not. An unreserved form never passes, while
    // an empty hour or date counts as passed.
    for (const auto& c : cases) {
        OrderForm form;
        form.reserved = c.reserved;
        form.reservationDate = c.date;
        form.hourText = c.hour;
        form.minuteText = c.minute;
        EXPECT_EQ(ReservationHasPassed(form, now), c.passed) << c.date << " " << c.hour << ":" << c.minute;
    }
}

}  // namespace
}  // namespace order
