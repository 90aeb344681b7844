// The services driven frame by frame against a demo database, without sockets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "orderbook.h"
#include "protocol/rowlist.h"
#include "routerfixture.h"
#include "statement.h"
#include "store.h"
#include "texts.h"

using namespace server;
namespace ft = server::frametype;

namespace {

// Fixture for the services run through a RouterFixture router, with no socket in between.
// INSTANTIATE_FOR_ENGINES at the end runs every TEST_P case here twice, once with the parameter
// "sqlite" and once with "postgresql". EngineName puts that engine string at the end of each
// case's name. The helpers below build request bodies from the logged-in session and turn replies
// back into UTF-8 rows or history parts.
class ServicesTest : public RouterFixture {
  protected:
    // Looks the place up in the database through Store, not through the router. If nothing is
    // found, it records a non-fatal failure and returns an empty code. An order carrying that
    // empty destination is refused with kDestinationInvalid, as the first InvalidOrders case
    // shows.
    std::string PlaceCode(const std::string& name) {
        Store store(*db_);
        auto found = store.SearchPlaces(name, 1);
        EXPECT_FALSE(found.empty()) << name;
        return found.empty() ? "" : found[0].code;
    }

    // A valid order of the logged-in user from the base place to 강남역 by motorcycle, paid in cash.
    std::vector<std::string> Order(const ConnectionState& s) {
        // The indices here are zero-based, while InvalidOrders numbers the same fields from 1. So
        // o[7] = f[14] puts session field 15, the base place code, into order field 8, the origin.
        // Likewise o[18] is order field 19, the destination.
        const auto& f = s.session->fields;
        // Exactly 43 fields are needed: a 42-field order is refused as kMalformed. Slots that are
        // not set stay empty strings.
        std::vector<std::string> o(43);
        o[0] = f[0], o[1] = f[1], o[2] = f[2], o[3] = f[7], o[4] = f[6], o[5] = f[8], o[6] = f[11];
        o[7] = f[14], o[8] = f[17], o[9] = f[18], o[10] = f[19], o[11] = f[20], o[12] = f[16], o[13] = f[15];
        o[18] = PlaceCode("강남역");
        o[21] = "역삼동", o[22] = "강남역", o[26] = "강남상사";
        // These are order fields 30 to 36. Field 31 is the route, field 32 the vehicle (18801;
        // 18899 is refused), field 33 the cargo option, field 35 the goods, and field 36 the
        // payment. Payment "1" shows up as 현금 in the history, while "3" shows as 카드.
        o[29] = "10", o[30] = "1", o[31] = "18801", o[32] = "0", o[33] = "0", o[34] = "1", o[35] = "1";
        o[36] = "파손주의";
        return o;
    }

    // Reads the stored order count straight from the database. Cases take it before and after
    // their refusals to prove that nothing was written.
    std::int64_t CountOrders() { return OrderBook(*db_).CountOrders(); }

    // The rows of a 'S' reply in row-list form, every field in UTF-8.
    static std::vector<std::vector<std::string>> Rows(const Exchange& ex) {
        // On a non-'S' status this only records a failure and still parses the last reply. With no
        // replies at all it returns no rows. Only the last reply is read, so multi-part history
        // answers go through Parts instead.
        EXPECT_EQ(ex.status(), 'S') << ex.text();
        std::vector<std::vector<std::string>> out;
        if (ex.replies.empty()) return out;
        // Fields arrive in CP949. Converting each one lets the cases compare against the UTF-8
        // literals in this file.
        auto list = protocol::ParseRowList(ex.replies.back().body);
        for (std::size_t r = 0; r < list.size(); ++r) {
            out.emplace_back();
            for (std::size_t f = 0; f < list.fieldCount(r); ++f)
                out.back().push_back(platform::Cp949ToUtf8(list.field(r, f)));
        }
        return out;
    }

    // strtod is given no end pointer, so text with no leading number yields 0.0 instead of an
    // error. That value then fails the EXPECT_NEAR checks with their 1e-6 tolerance.
    static double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

    // Every part of a history reply, parsed.
    struct Part {
        // number is the part's 1-based index as text. flag is "C" for every part but the last,
        // which carries "E".
        std::string number, flag;
        protocol::RowList rows;
    };
    // Each history reply body is laid out as number, 0x01, flag, 0x01, then a row list. For
    // example, "2\x01C\x01…" gives number "2", flag "C", and everything after the second separator
    // goes to ParseRowList.
    static std::vector<Part> Parts(const Exchange& ex) {
        std::vector<Part> parts;
        for (const auto& r : ex.replies) {
            EXPECT_EQ(r.status, 'S');
            auto first = r.body.find('\x01');
            auto second = r.body.find('\x01', first + 1);
            parts.push_back({r.body.substr(0, first), r.body.substr(first + 1, second - first - 1),
                             protocol::ParseRowList(std::string_view(r.body).substr(second + 1))});
        }
        return parts;
    }
};

// Table-driven login. The wrong password, the unknown user and the other branch all expect the
// same kLoginRefused text, with status 'X'. A disabled user gets 'M' and kUserDisabled instead.
TEST_P(ServicesTest, LoginAnswersTheSessionOrRefuses) {
    struct Case {
        const char* name;
        std::string branch, id, password;
        std::uint8_t status;
        const char* text;
    };
    const Case cases[] = {
        {"good", "1000", "demo", "demo1234", 'S', nullptr},
        {"wrong password", "1000", "demo", "demo12345", 'X', text::kLoginRefused},
        {"unknown user", "1000", "nobody", "demo1234", 'X', text::kLoginRefused},
        {"other branch", "2000", "demo", "demo1234", 'X', text::kLoginRefused},
        {"disabled", "1000", "stopped", "demo1234", 'M', text::kUserDisabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh ConnectionState, so a session left by one case cannot leak
        // into the next.
        ConnectionState state;
        // The digest is computed over the same challenge that the state holds, just as a client
        // would compute it from the challenge it was sent.
        state.challenge = "Q9W8E7R6T5Y4U3I2";
        auto digest = protocol::LoginDigest(state.challenge, c.id, c.password);
        auto ex = Send(state, ft::kLogin, protocol::BuildLoginRequest(c.branch, c.id, digest));
        ASSERT_EQ(ex.replies.size(), 1u);
        EXPECT_EQ(ex.status(), c.status);
        // Refused logins must close the connection and leave no session. Only the good case goes
        // on to check the reply fields.
        if (c.text) {
            EXPECT_EQ(ex.text(), c.text);
            EXPECT_EQ(ex.outcome, Outcome::Close);
            EXPECT_FALSE(state.session);
            continue;
        }
        // A good login answers with 28 fields split by 0x01, indexed from zero here. fields[12] is
        // the payment type and fields[14] is the base place code.
        auto fields = protocol::SplitFields(ex.replies[0].body, '\x01');
        ASSERT_EQ(fields.size(), 28u);
        EXPECT_EQ(fields[0], "K0000001");
        EXPECT_EQ(fields[1], "1000");
        EXPECT_EQ(fields[3], "demo");
        EXPECT_EQ(platform::Cp949ToUtf8(fields[12]), "현금");
        EXPECT_FALSE(fields[14].empty()) << "the demo user has a base place";
        EXPECT_EQ(ex.outcome, Outcome::Continue);
    }
}

// Two kinds of refusal are checked. A service frame sent before any login is refused with
// kLoginFirst and closes the connection. A second login on a connection that is already logged in
// is refused too, but the connection continues and keeps its session.
TEST_P(ServicesTest, ServiceFramesBeforeLoginAreRefusedAndCloseTheConnection) {
    ConnectionState state;
    state.challenge = "Q9W8E7R6T5Y4U3I2";
    auto ex = Send(state, ft::kBasicData, Body({"K0000001", "148"}));
    EXPECT_EQ(ex.status(), 'X');
    EXPECT_EQ(ex.text(), text::kLoginFirst);
    EXPECT_EQ(ex.outcome, Outcome::Close);

    auto logged = LoggedIn(kDemoLogin);
    auto again = Send(logged, ft::kLogin, protocol::BuildLoginRequest("1000", "demo", "x"));
    EXPECT_EQ(again.status(), 'X');
    EXPECT_EQ(again.outcome, Outcome::Continue);
    EXPECT_TRUE(logged.session);
}

// Each basic-data table must have at least four two-field rows. Their first fields must be
// strictly increasing as integers, so "10" after "9" passes and a duplicate code fails.
TEST_P(ServicesTest, BasicDataTablesAreSortedByNumericCode) {
    auto s = LoggedIn(kDemoLogin);
    for (const char* code : {"148", "186", "187", "188", "190", "191"}) {
        SCOPED_TRACE(code);
        auto ex = Send(s, ft::kBasicData, Body({"K0000001", code}));
        ASSERT_EQ(ex.status(), 'S');
        auto rows = protocol::ParseRowList(ex.replies[0].body);
        ASSERT_GE(rows.size(), 4u);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows.fieldCount(r), 2u);
            if (r) {
                // stoll throws on a non-numeric code. GoogleTest reports that as an uncaught
                // exception, which fails the case.
                EXPECT_LT(std::stoll(std::string(rows.field(r - 1, 0))),
                          std::stoll(std::string(rows.field(r, 0))));
            }
        }
    }
    auto vehicles =
        protocol::ParseRowList(Send(s, ft::kBasicData, Body({"K0000001", "188"})).replies[0].body);
    // Row index 3 of table "188" is 18804, the vehicle code that the cargo-option orders below
    // rely on.
    EXPECT_EQ(vehicles.field(3, 0), "18804");
    EXPECT_EQ(platform::Cp949ToUtf8(vehicles.field(3, 1)), "화물");

    // The banks frame takes the raw body "G\x01\x01", which is the fields "G" and "" each followed
    // by 0x01.
    auto banks = Send(s, ft::kBanks, "G\x01\x01");
    ASSERT_EQ(banks.status(), 'S');
    auto bankRows = protocol::ParseRowList(banks.replies[0].body);
    EXPECT_EQ(bankRows.field(0, 0), "3");
    EXPECT_EQ(bankRows.field(1, 0), "4");

    // A table code outside the six known ones is refused.
    EXPECT_EQ(Send(s, ft::kBasicData, Body({"K0000001", "999"})).status(), 'X');
}

// Every case names a key, customer or user other than the session's own, or breaks the frame's
// form. Each must get exactly one 'X' reply with the expected text. Unlike a refusal before login,
// the connection stays open, and the order count must not change.
TEST_P(ServicesTest, ForeignOrMalformedRequestsAreRefusedWithoutData) {
    auto s = LoggedIn(kDemoLogin);
    // K0000004 with branch 2000 and customer 30001 is the login used later as kOtherCustomerLogin.
    // foreignCustomer keeps the demo key but names that other branch and customer.
    std::vector<std::string> foreignKey{"K0000004", "1000", "20001"};
    std::vector<std::string> foreignCustomer{"K0000001", "2000", "30001"};
    auto order = Order(s);
    auto foreignOrder = order;
    foreignOrder[2] = "30001";
    // An account body of 27 fields whose heads are the demo key, branch and customer, but whose
    // user id "demo2" is not the session's own.
    auto account = std::vector<std::string>(27, "");
    account[0] = "K0000001", account[1] = "1000", account[2] = "20001", account[3] = "demo2";
    struct Case {
        const char* name;
        std::uint8_t type;
        std::string body;
        const char* text;
    };
    // Joins the head fields and the tail fields into one field list. Both vectors are taken by
    // value, so the originals are untouched.
    auto with = [](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The "not CP949" body is written out byte by byte so that it can hold a lone 0x82 before its
    // separator, which is not a complete CP949 character. The oversized field is 3000 bytes of
    // 'a'.
    const Case cases[] = {
        {"basic data, other key", ft::kBasicData, Body({"K0000004", "148"}), text::kForeign},
        {"client list, other customer", ft::kClients, Body(with(foreignCustomer, {""})), text::kForeign},
        {"fee, other key", ft::kFee, Body(with(foreignKey, {order[7], order[18]})), text::kForeign},
        {"order, other customer", ft::kOrder, Body(foreignOrder), text::kForeign},
        {"history, other customer", ft::kHistory, Body(with(foreignCustomer, {"240401", "240430"})),
         text::kForeign},
        {"account of another user", ft::kAccount, Body(account), text::kForeign},
        {"order with 42 fields", ft::kOrder, Body(std::vector<std::string>(order.begin(), order.end() - 1)),
         text::kMalformed},
        {"not CP949", ft::kClients,
         "K0000001\x01"
         "1000\x01"
         "20001\x01\x82\x01",
         text::kBadCharacters},
        {"oversized field", ft::kPlaceSearch, Body({"C11153", "O96271", std::string(3000, 'a')}),
         text::kTooLong},
    };
    auto before = CountOrders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ex = Send(s, c.type, c.body);
        ASSERT_EQ(ex.replies.size(), 1u);
        EXPECT_EQ(ex.status(), 'X');
        EXPECT_EQ(ex.text(), c.text);
        EXPECT_EQ(ex.outcome, Outcome::Continue);
    }
    EXPECT_EQ(CountOrders(), before);
}

// A place row has 10 fields. Index 6 is the display name and index 4 is the district (시/구/군). A
// search by a 동 returns that 동 and the places inside it.
TEST_P(ServicesTest, PlaceSearchMatchesNamesAndTakesWildcardsLiterally) {
    auto s = LoggedIn(kDemoLogin);
    auto ex = Send(s, ft::kPlaceSearch, Body({"C11153", "O96271", "강남역"}));
    ASSERT_EQ(ex.status(), 'S');
    auto rows = protocol::ParseRowList(ex.replies[0].body);
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(rows.fieldCount(0), 10u);
    EXPECT_EQ(platform::Cp949ToUtf8(rows.field(0, 6)), "강남역");
    EXPECT_EQ(platform::Cp949ToUtf8(rows.field(0, 4)), "강남구");

    auto byDong = protocol::ParseRowList(
        Send(s, ft::kPlaceSearch, Body({"C11153", "O96271", "역삼동"})).replies[0].body);
    EXPECT_GE(byDong.size(), 4u) << "the 동 itself and the places in it";

    // "%%" must match nothing, so % is not treated as a SQL wildcard. "0\x01" is the whole body of
    // an empty row list. A search text of blanks only is refused outright.
    EXPECT_EQ(Send(s, ft::kPlaceSearch, Body({"C11153", "O96271", "%%"})).replies[0].body, "0\x01");
    EXPECT_EQ(Send(s, ft::kPlaceSearch, Body({"C11153", "O96271", "  "})).status(), 'X');
}

// The client book answers with 50 rows of 15 fields. The fee quote is one row of 8 fields: index 1
// is the destination name and index 2 is the motorcycle fee, which the cargo truck's fee at index
// 5 must exceed.
TEST_P(ServicesTest, ClientListAndFeeHaveTheirRowForms) {
    auto s = LoggedIn(kDemoLogin);
    auto clients = Send(s, ft::kClients, Body({"K0000001", "1000", "20001", ""}));
    ASSERT_EQ(clients.status(), 'S');
    auto rows = protocol::ParseRowList(clients.replies[0].body);
    EXPECT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.fieldCount(0), 15u);
    EXPECT_FALSE(rows.field(0, 6).empty()) << "every client has a place code";

    auto order = Order(s);
    auto fee = Send(s, ft::kFee, Body({"K0000001", "1000", "20001", order[7], order[18]}));
    ASSERT_EQ(fee.status(), 'S');
    auto quote = protocol::ParseRowList(fee.replies[0].body);
    ASSERT_EQ(quote.size(), 1u);
    ASSERT_EQ(quote.fieldCount(0), 8u);
    EXPECT_EQ(platform::Cp949ToUtf8(quote.field(0, 1)), "강남역");
    int motorcycle = std::stoi(std::string(quote.field(0, 2)));
    EXPECT_GE(motorcycle, 8000);
    EXPECT_GT(std::stoi(std::string(quote.field(0, 5))), motorcycle) << "a cargo truck costs more";

    // An unknown destination code is refused with kPlaceUnknown rather than answered with an empty
    // quote.
    auto unknown = Send(s, ft::kFee, Body({"K0000001", "1000", "20001", order[7], "999"}));
    EXPECT_EQ(unknown.status(), 'X');
    EXPECT_EQ(unknown.text(), text::kPlaceUnknown);
}

TEST_P(ServicesTest, OrderIsStoredAndHeadsTheHistory) {
    auto s = LoggedIn(kDemoLogin);
    // Moving the clock forward makes the history's accept time, FormatLocalTime(now_), prove that
    // the time was taken when the order was sent.
    now_ += 3600;
    auto order = Order(s);
    order[42] =
        "KTX 12\x02"
        "A-77";  // terminal pickup parts are joined by 0x02
    // A 0x02 well inside a longer text.
    order[36] = "정문 앞\x02뒤쪽 계단";
    // The reply is a one-row list whose first field is the new order number. The order's state in
    // OrderBook must then be Accepted.
    auto ex = Send(s, ft::kOrder, Body(order));
    ASSERT_EQ(ex.status(), 'S') << ex.text();
    auto no = protocol::ParseRowList(ex.replies[0].body);
    ASSERT_EQ(no.size(), 1u);
    EXPECT_EQ(OrderBook(*db_).StateOf(std::stoll(std::string(no.field(0, 0)))), OrderState::Accepted);

    auto history = Send(s, ft::kHistory, Body({"K0000001", "1000", "20001", "240515", "240515"}));
    auto parts = Parts(history);
    ASSERT_FALSE(parts.empty());
    const auto& rows = parts[0].rows;
    ASSERT_GE(rows.size(), 1u);
    // 0x02 joins the terminal-pickup parts, so one inside the memo could split the column. The row
    // must still hold exactly 18 columns, and the memo shows the 0x02 as a space at index 16.
    ASSERT_EQ(rows.fieldCount(0), 18u) << "a 0x02 inside a text must not add columns";
    EXPECT_EQ(rows.field(0, 0), FormatLocalTime(now_));
    EXPECT_EQ(platform::Cp949ToUtf8(rows.field(0, 1)), "접수");
    EXPECT_EQ(platform::Cp949ToUtf8(rows.field(0, 2)), "현금");
    EXPECT_EQ(platform::Cp949ToUtf8(rows.field(0, 4)), "한빛물산") << "the base place is the customer's own";
    EXPECT_EQ(platform::Cp949ToUtf8(rows.field(0, 8)), "강남역");
    // For cash, the cash column (index 11) equals the fee (index 10) and the card column (index
    // 12) is "0".
    EXPECT_EQ(rows.field(0, 11), rows.field(0, 10)) << "cash carries the fee";
    EXPECT_EQ(rows.field(0, 12), "0");
    EXPECT_EQ(platform::Cp949ToUtf8(rows.field(0, 16)), "정문 앞 뒤쪽 계단");
}

// Each case copies a valid order and sets one field, numbered from 1, so {19, ""} empties
// order[18]. It then expects that field's refusal text. Field 40 only accepts the form "YYYY-MM-DD
// HH:MM" with a real date, so a date without a time, 30 February and a month-first order are all
// refused.
TEST_P(ServicesTest, InvalidOrdersAreRefusedWithTheReasonAndNotStored) {
    auto s = LoggedIn(kDemoLogin);
    struct Case {
        std::size_t field;  // numbered from 1
        std::string value;
        const char* text;
    };
    const Case cases[] = {
        {19, "", text::kDestinationInvalid},
        {19, "12345", text::kDestinationInvalid},
        {8, "", text::kOriginInvalid},
        {31, "9", text::kRouteInvalid},
        {32, "18899", text::kVehicleInvalid},
        {33, "2", text::kCargoInvalid},
        {35, "", text::kGoodsInvalid},
        {36, "77", text::kPaymentInvalid},
        {40, "2024-05-16", text::kReservationInvalid},
        {40, "2024-02-30 10:00", text::kReservationInvalid},
        {40, "05/16/2024 10:30", text::kReservationInvalid},
    };
    auto before = CountOrders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto order = Order(s);
        order[c.field - 1] = c.value;
        auto ex = Send(s, ft::kOrder, Body(order));
        EXPECT_EQ(ex.status(), 'X');
        EXPECT_EQ(ex.text(), c.text);
    }
    EXPECT_EQ(CountOrders(), before);

    // Cargo option "2" in field 33 is refused with the default vehicle 18801. Here it is accepted
    // with 18804, together with "3" in field 34.
    auto cargo = Order(s);
    cargo[31] = "18804", cargo[32] = "2", cargo[33] = "3";
    EXPECT_EQ(Send(s, ft::kOrder, Body(cargo)).status(), 'S') << "cargo options go with the cargo truck";
}

// Over 240301 to 240515 the history must come in more than two parts, numbered from 1, each
// holding 1 to 3 rows. Every part is flagged "C" except the last, which is "E".
TEST_P(ServicesTest, HistoryComesInPartsNewestFirstAndOnlyTheCustomersOwn) {
    auto demo = LoggedIn(kDemoLogin);
    auto other = LoggedIn(kOtherCustomerLogin);
    auto all = Send(demo, ft::kHistory, Body({"K0000001", "1000", "20001", "240301", "240515"}));
    auto parts = Parts(all);
    ASSERT_GT(parts.size(), 2u);
    std::size_t total = 0;
    // "9999" compares above any time text that starts with a digit. Times must then not increase
    // across all parts, newest first.
    std::string previous = "9999";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].number, std::to_string(i + 1));
        EXPECT_EQ(parts[i].flag, i + 1 == parts.size() ? "E" : "C");
        EXPECT_LE(parts[i].rows.size(), 3u);
        EXPECT_GT(parts[i].rows.size(), 0u);
        for (std::size_t r = 0; r < parts[i].rows.size(); ++r) {
            std::string when(parts[i].rows.field(r, 0));
            EXPECT_LE(when, previous);
            previous = when;
        }
        total += parts[i].rows.size();
    }

    auto theirs = Parts(Send(other, ft::kHistory, Body({"K0000004", "2000", "30001", "240301", "240515"})));
    std::size_t otherTotal = 0;
    for (const auto& p : theirs) otherTotal += p.rows.size();
    EXPECT_GT(otherTotal, 0u);
    // The demo history and the other customer's history add up to every stored order. So no order
    // is shown to both, and none is left out.
    EXPECT_EQ(static_cast<std::int64_t>(total + otherTotal), CountOrders())
        << "each order in one history only";

    // A part size that divides the result sends no empty trailing part.
    router_ = std::make_unique<RequestRouter>(*db_, Settings(total));
    // The dates are given as 240515 then 240301, the reverse of before, and must still cover the
    // same range.
    auto whole = Parts(Send(demo, ft::kHistory, Body({"K0000001", "1000", "20001", "240515", "240301"})));
    ASSERT_EQ(whole.size(), 1u) << "reversed dates give the same range";
    EXPECT_EQ(whole[0].flag, "E");
    EXPECT_EQ(whole[0].rows.size(), total);

    // A range with no orders still gets one "E" part with no rows, so the client is always sent an
    // end.
    auto none = Parts(Send(demo, ft::kHistory, Body({"K0000001", "1000", "20001", "240601", "240601"})));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].flag, "E");
    EXPECT_TRUE(none[0].rows.empty());
}

TEST_P(ServicesTest, LongHistoryEndsOnItsLastRowAndStopsWhenThePeerGoes) {
    auto demo = LoggedIn(kDemoLogin);
    const std::string body = Body({"K0000001", "1000", "20001", "240301", "240515"});
    std::size_t total = 0;
    for (const auto& p : Parts(Send(demo, ft::kHistory, body))) total += p.rows.size();
    // At least four rows are needed so that the part sizes below make more than one part.
    ASSERT_GE(total, 4u);

    // A part size that divides the result into several parts: the last full part is the "E" one.
    const std::size_t size = total % 2 == 0 ? total / 2 : total;
    for (std::size_t partRows : {std::size_t{1}, size}) {
        router_ = std::make_unique<RequestRouter>(*db_, Settings(partRows));
        auto parts = Parts(Send(demo, ft::kHistory, body));
        ASSERT_EQ(parts.size(), total / partRows) << partRows;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].flag, i + 1 == parts.size() ? "E" : "C") << partRows;
            EXPECT_EQ(parts[i].rows.size(), partRows);
        }
    }

    // The peer goes away at the second part: nothing more is sent, and the router is free again.
    router_ = std::make_unique<RequestRouter>(*db_, Settings(1));
    std::size_t calls = 0;
    std::uint8_t status = 0;
    // The callback counts replies and returns true for the first and false for the second (++calls
    // < 2). After that false the router must stop at exactly two calls.
    router_->Handle(
        demo, ft::kHistory, body, [&](const Reply&) { return ++calls < 2; }, status);
    EXPECT_EQ(calls, 2u);
    // A following full request is still served in total one-row parts, so the cut-off left the
    // router free again.
    EXPECT_EQ(Parts(Send(demo, ft::kHistory, body)).size(), total);
}

TEST_P(ServicesTest, AccountUpdateIsStoredAndAnEmptyPasswordKeepsTheOldOne) {
    auto s = LoggedIn(kDemoLogin);
    // The first four session fields (key, branch, customer, user id) become the account request's
    // heads.
    std::vector<std::string> f(s.session->fields.begin(), s.session->fields.begin() + 4);
    const auto& cur = s.session->fields;
    // Fields 5..27: password, company ... SMS flags, as the account tab sends them.
    std::vector<std::string> rest{"",      "새회사",  cur[6],  cur[7],  cur[8],  cur[9],  cur[10], cur[11],
                                  cur[13], cur[14],   cur[15], cur[16], cur[17], cur[18], cur[19], cur[20],
                                  cur[21], "새 메모", "88",    cur[24], cur[25], "N",     "Y"};
    // rest[0] is request field 5, the password, left empty here. cur[12], the payment type, is
    // skipped, so the 23 entries of rest fill request fields 5 to 27.
    f.insert(f.end(), rest.begin(), rest.end());
    auto ex = Send(s, ft::kAccount, Body(f));
    ASSERT_EQ(ex.status(), 'S') << ex.text();
    // The connection's own session shows the new company at once, with no new login.
    EXPECT_EQ(s.session->fields[5], "새회사");

    auto again = LoggedIn(kDemoLogin);  // the old password still works
    EXPECT_EQ(again.session->fields[5], "새회사");
    EXPECT_EQ(again.session->fields[22], "새 메모");
    EXPECT_EQ(again.session->fields[23], "88");
    EXPECT_EQ(again.session->fields[26], "N");
    EXPECT_EQ(again.session->fields[27], "Y");

    // bad[22] is request field 23, the bank code, where "88" is accepted and "999" refused.
    // bad[25] is request field 26, an SMS flag, which takes "N" or "Y" but not "maybe". bad[13] is
    // request field 14, the base place code.
    for (auto [index, value, reason] :
         {std::tuple{22u, "999", text::kBankInvalid}, std::tuple{25u, "maybe", text::kSmsInvalid},
          std::tuple{13u, "42", text::kBasePlaceInvalid}}) {
        auto bad = f;
        bad[index] = value;
        auto refused = Send(s, ft::kAccount, Body(bad));
        EXPECT_EQ(refused.status(), 'X');
        EXPECT_EQ(refused.text(), reason);
    }
}

// The reply is read through at(n) so that n counts from 1 as the field list does. Field 15 must
// name a known place, whose data then fixes fields 16 to 21.
TEST_P(ServicesTest, LoginReplyHoldsThe28SessionFieldsInTheirOrder) {
    ConnectionState state;
    state.challenge = "Q9W8E7R6T5Y4U3I2";
    auto digest = protocol::LoginDigest(state.challenge, "demo", "demo1234");
    auto ex = Send(state, ft::kLogin, protocol::BuildLoginRequest("1000", "demo", digest));
    ASSERT_EQ(ex.status(), 'S');
    std::vector<std::string> f;
    for (auto w : protocol::SplitFields(ex.replies[0].body, '\x01')) f.push_back(platform::Cp949ToUtf8(w));
    ASSERT_EQ(f.size(), 28u);
    auto at = [&f](std::size_t n) { return f[n - 1]; };
    auto base = Store(*db_).FindPlace(at(15));
    ASSERT_TRUE(base) << "field 15 is the code of a known place";

    const std::pair<std::size_t, std::string> exact[] = {
        {1, "K0000001"},
        {2, "1000"},
        {3, "20001"},
        {4, "demo"},
        {5, "demo1234"},
        {6, "한빛물산"},
        {7, "총무팀"},
        {8, "김민준"},
        {13, "현금"},
        {14, "demo@example.co.kr"},
        {18, base->area1},
        {19, base->area2},
        {20, base->area3},
        {21, base->display},
        {23, "정문 경비실에 맡겨 주세요"},
        {24, "4"},
        {26, "김민준"},
        {27, "Y"},
        {28, "N"},
    };
    for (const auto& [n, value] : exact) EXPECT_EQ(at(n), value) << "field " << n;
    // The first coordinate text is the longitude (the place search's "경도" column), the second the latitude.
    EXPECT_NEAR(Number(at(16)), base->lon, 1e-6);
    EXPECT_NEAR(Number(at(17)), base->lat, 1e-6);
    // rfind(prefix, 0) == 0 tests for a prefix. Fields 9 and 11 start with "02-", field 12 starts
    // with "010-", and field 10 holds digits only.
    EXPECT_EQ(at(9).rfind("02-", 0), 0u) << at(9);
    EXPECT_EQ(at(10).find_first_not_of("0123456789"), std::string::npos) << at(10);
    EXPECT_EQ(at(11).rfind("02-", 0), 0u) << at(11);
    EXPECT_EQ(at(12).rfind("010-", 0), 0u) << at(12);
    // Field 22 must begin with area1, area2 and area3 joined by spaces, plus one trailing space.
    EXPECT_EQ(at(22).rfind(base->area1 + " " + base->area2 + " " + base->area3 + " ", 0), 0u) << at(22);
}

// Every place row's code at index 2 must resolve through Store. The other nine columns are then
// checked against that place. Each client row's code at index 6 must resolve the same way.
TEST_P(ServicesTest, PlaceAndClientRowsCarryTheirColumnsInOrder) {
    auto s = LoggedIn(kDemoLogin);
    Store store(*db_);
    auto places = Rows(Send(s, ft::kPlaceSearch, Body({"C11153", "O96271", "역삼동"})));
    ASSERT_GE(places.size(), 4u);
    for (const auto& r : places) {
        ASSERT_EQ(r.size(), 10u);
        auto p = store.FindPlace(r[2]);
        ASSERT_TRUE(p) << "MMS CODE is column 3: " << r[2];
        // POI ID, POI TYPE, MMS CODE, 도/시, 시/구/군, 동/읍/면, 표시동, 전화, 경도, 위도
        EXPECT_EQ(r[0], std::to_string(p->poiId));
        EXPECT_EQ(r[1], p->type);
        EXPECT_EQ((std::vector<std::string>{r[3], r[4], r[5], r[6]}),
                  (std::vector<std::string>{p->area1, p->area2, p->area3, p->display}));
        EXPECT_EQ(r[7].rfind("02-", 0), 0u) << r[7];
        EXPECT_NEAR(Number(r[8]), p->lon, 1e-6);
        EXPECT_NEAR(Number(r[9]), p->lat, 1e-6);
    }

    auto clients = Rows(Send(s, ft::kClients, Body({"K0000001", "1000", "20001", ""})));
    ASSERT_EQ(clients.size(), 50u);
    for (const auto& r : clients) {
        ASSERT_EQ(r.size(), 15u);
        // 회사명, 거래처명, 부서, 전화1, 전화2, 내선, MMS CODE, 도/시, 시/구/군, 동/읍/면, 표시동, 상세지명,
        // 경도, 위도, 메모
        auto p = store.FindPlace(r[6]);
        ASSERT_TRUE(p) << "MMS CODE is field 7: " << r[6];
        EXPECT_FALSE(r[0].empty());
        EXPECT_FALSE(r[1].empty());
        EXPECT_FALSE(r[2].empty());
        EXPECT_EQ(r[3].rfind("02-", 0), 0u) << r[3];
        EXPECT_EQ(r[4].rfind("010-", 0), 0u) << r[4];
        EXPECT_EQ(r[5].find_first_not_of("0123456789"), std::string::npos) << r[5];
        EXPECT_EQ((std::vector<std::string>{r[7], r[8], r[9], r[10], r[11]}),
                  (std::vector<std::string>{p->area1, p->area2, p->area3, p->display, p->detail}));
        EXPECT_NEAR(Number(r[12]), p->lon, 1e-6);
        EXPECT_NEAR(Number(r[13]), p->lat, 1e-6);
    }
}

TEST_P(ServicesTest, FeeColumnsFollowTheVehicleKindsAndMatchWhatTheOrderCosts) {
    auto s = LoggedIn(kDemoLogin);
    auto order = Order(s);
    auto quote = Rows(Send(s, ft::kFee, Body({"K0000001", "1000", "20001", order[7], order[18]})));
    ASSERT_EQ(quote.size(), 1u);
    ASSERT_EQ(quote[0].size(), 8u);
    // The quote's first column repeats session field 21, the origin's display text.
    EXPECT_EQ(quote[0][0], s.session->fields[20]) << "the origin as the server words it";
    EXPECT_EQ(quote[0][1], "강남역");

    // Fee fields 3 to 8 are 오토바이, 다마스, 라보, 화물, 지하철, 배달: the vehicle table in its order.
    const char* const kinds[] = {"오토바이", "다마스", "라보", "화물", "지하철", "배달"};
    // The vehicle table must list the six kinds in the order of the quote columns. The quote is
    // taken once, before the orders below.
    auto vehicles = Rows(Send(s, ft::kBasicData, Body({"K0000001", "188"})));
    ASSERT_EQ(vehicles.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(kinds[k]);
        EXPECT_EQ(vehicles[k][1], kinds[k]);
        // Placing one order per vehicle and reading its stored fee ties each quote column to its
        // vehicle. For example, k = 0 compares the motorcycle order's fee with quote column index
        // 2.
        order[31] = vehicles[k][0];
        auto placed = Rows(Send(s, ft::kOrder, Body(order)));
        ASSERT_EQ(placed.size(), 1u);
        // The fee is read straight from the orders table by order number, not through any service.
        // The Bind index counts from 1.
        Statement st(*db_, "SELECT fee FROM orders WHERE order_no = ?");
        st.Bind(1, static_cast<std::int64_t>(std::stoll(placed[0][0])));
        ASSERT_TRUE(st.Step());
        EXPECT_EQ(std::to_string(st.Int(0)), quote[0][k + 2]);
    }
}

TEST_P(ServicesTest, HistoryRowHasThe18ColumnsInOrder) {
    auto s = LoggedIn(kDemoLogin);
    const auto& session = s.session->fields;
    auto order = Order(s);
    // The eighth client of the book supplies the contact's phone (index 3) and name (index 1). The
    // history must then show that client's company at column index 7.
    auto client = Rows(Send(s, ft::kClients, Body({"K0000001", "1000", "20001", ""}))).at(7);
    order[27] = "총무부";
    order[25] = client[3];           // 전화1
    order[26] = client[1];           // 거래처명
    order[35] = "3";                 // 카드
    order[39] = "2024-05-15 11:30";  // already passed when it was sent
    auto placed = Send(s, ft::kOrder, Body(order));
    ASSERT_EQ(placed.status(), 'S') << placed.text();
    // AdvanceDispatch returns how many orders it moved. The order was made with a reservation time
    // already past, so it is the one that moves.
    ASSERT_EQ(OrderBook(*db_).AdvanceDispatch(now_ + 60, 60), 1) << "only the new order waits for a rider";

    auto parts = Parts(Send(s, ft::kHistory, Body({"K0000001", "1000", "20001", "240515", "240515"})));
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_GE(parts[0].rows.size(), 1u);
    std::vector<std::string> row;
    for (std::size_t c = 0; c < parts[0].rows.fieldCount(0); ++c)
        row.push_back(platform::Cp949ToUtf8(parts[0].rows.field(0, c)));
    ASSERT_EQ(row.size(), 18u);
    auto base = Store(*db_).FindPlace(session[14]);
    ASSERT_TRUE(base);
    std::string fee = row[10];
    EXPECT_GT(std::stoi(fee), 0);

    const std::pair<std::size_t, std::string> columns[] = {
        {0, FormatLocalTime(now_)},  // 접수일자
        {1, "배차"},                 // 상태
        {2, "카드"},                 // 결제
        {3, session[7]},             // 사용자: the user name of the session
        {4, session[5]},             // 출발지회사명: the customer's own company for its base place
        {5, session[20]},            // 출발지
        {7, client[0]},              // 도착지회사명: the client book's company of the contact
        {8, "강남역"},               // 도착지
        {11, "0"},                   // 현금
        {12, fee},                   // 카드
        {16, "파손주의"},            // 메모
        {17, "2024-05-15 11:30"},    // 예약시간
    };
    // Each check names its column counted from 1. Index 5, the origin, must equal session field
    // 21, and the fee of a card order lands in the card column (index 12).
    for (const auto& [c, value] : columns) EXPECT_EQ(row[c], value) << "column " << c + 1;
    // The origin address must begin with the base place's areas, and the destination address
    // (index 9) with 서울특별시 강남구 역삼동.
    EXPECT_EQ(row[6].rfind(base->area1 + " " + base->area2 + " " + base->area3, 0), 0u) << row[6];
    EXPECT_EQ(row[9].rfind("서울특별시 강남구 역삼동", 0), 0u) << row[9];
    // Column 13 must be a rider_no in the riders table. That rider's name and phone must then fill
    // columns 14 and 15.
    Statement rider(*db_, "SELECT name, phone FROM riders WHERE rider_no = ?");
    rider.Bind(1, row[13]);
    ASSERT_TRUE(rider.Step()) << "라이더번호 is a rider's number: " << row[13];
    EXPECT_EQ(row[14], rider.Text(0));
    EXPECT_EQ(row[15], rider.Text(1));
}

// The destination's company is shown only when both the contact's name and phone match one client
// book entry. A name with another client's phone, an unknown name, a missing phone or a missing
// name all give an empty company.
TEST_P(ServicesTest, HistoryNamesTheDestinationsCompanyOnlyForAContactOfTheClientBook) {
    auto s = LoggedIn(kDemoLogin);
    const auto clients = Rows(Send(s, ft::kClients, Body({"K0000001", "1000", "20001", ""})));
    ASSERT_GE(clients.size(), 2u);
    // The book comes sorted by company: its first and last entries belong to two companies.
    const auto& client = clients.front();  // 회사명, 거래처명, 부서, 전화1, ...
    const auto& other = clients.back();
    // The first and last clients must differ in both company and phone. Otherwise the mixed case
    // could still match by chance.
    ASSERT_NE(client[0], other[0]);
    ASSERT_NE(client[3], other[3]);
    struct Case {
        const char* memo;  // tells the rows apart
        std::string contact, phone, company;
    };
    const Case cases[] = {
        {"known client", client[1], client[3], client[0]},
        {"another known client", other[1], other[3], other[0]},
        {"contact with another client's phone", client[1], other[3], ""},
        {"contact the book does not know", "홍길동", client[3], ""},
        {"contact's name alone", client[1], "", ""},
        {"nobody named", "", client[3], ""},
    };
    for (const auto& c : cases) {
        auto order = Order(s);
        order[26] = c.contact;
        order[25] = c.phone;
        order[36] = c.memo;
        ASSERT_EQ(Send(s, ft::kOrder, Body(order)).status(), 'S') << c.memo;
    }
    // The memo (index 16) tells the rows apart. Each memo is mapped to the company shown at index
    // 7.
    std::map<std::string, std::string> companies;  // 메모 -> 도착지회사명
    for (const auto& part :
         Parts(Send(s, ft::kHistory, Body({"K0000001", "1000", "20001", "240515", "240515"}))))
        for (std::size_t r = 0; r < part.rows.size(); ++r)
            companies[platform::Cp949ToUtf8(part.rows.field(r, 16))] =
                platform::Cp949ToUtf8(part.rows.field(r, 7));
    for (const auto& c : cases) {
        ASSERT_TRUE(companies.count(c.memo)) << c.memo;
        EXPECT_EQ(companies[c.memo], c.company) << c.memo;
    }
}

TEST_P(ServicesTest, AReservedOrderIsShownAcceptedUntilItsTimeAndThenMovesOn) {
    auto s = LoggedIn(kDemoLogin);
    auto order = Order(s);
    order[36] = "예약 주문";
    order[39] = "2024-05-15 14:40";  // now_ is 12:00 that day
    ASSERT_EQ(Send(s, ft::kOrder, Body(order)).status(), 'S');
    // Finds the row with this memo in the day's history and returns its state text, or a marker
    // string if the order is missing.
    auto state = [&] {
        for (const auto& part :
             Parts(Send(s, ft::kHistory, Body({"K0000001", "1000", "20001", "240515", "240515"}))))
            for (std::size_t r = 0; r < part.rows.size(); ++r)
                if (platform::Cp949ToUtf8(part.rows.field(r, 16)) == "예약 주문")
                    return platform::Cp949ToUtf8(part.rows.field(r, 1));
        return std::string("(not in the history)");
    };
    OrderBook book(*db_);
    // 14:40 is 2 h 40 min after the 12:00 of now_, which is 9600 seconds.
    const std::int64_t at1440 = now_ + 9600;
    struct Step {
        std::int64_t at;
        const char* state;
    };
    // The steps run in order on the same book, each building on the one before. The order stays 접수
    // until just before 14:40, is 배차 a minute after, and is 완료 a further minute on.
    for (auto [at, expected] : {Step{now_ + 3600, "접수"}, Step{at1440 - 1, "접수"},
                                Step{at1440 + 60, "배차"}, Step{at1440 + 120, "완료"}}) {
        book.AdvanceDispatch(at, 60);
        EXPECT_EQ(state(), expected) << FormatLocalTime(at);
    }
}

TEST_P(ServicesTest, AccountFieldsLandInTheirSessionFields) {
    auto s = LoggedIn(kDemoLogin);
    std::string memo;
    for (int i = 0; i < 255; ++i) memo += "메";
    // Each 메 is two bytes in CP949, so 255 of them plus "a" make 511 bytes.
    memo += "a";  // 511 bytes in CP949: the most a session field holds
    std::string place = PlaceCode("강남역");
    // Request fields 5 to 27 as the account tab sends them.
    std::vector<std::string> sent{"newpass1",
                                  "회사6",
                                  "부서7",
                                  "사용자8",
                                  "02-0000-0009",
                                  "10",
                                  "02-0000-0011",
                                  "010-0000-0012",
                                  "m13@ex.kr",
                                  place,
                                  "127.000015",
                                  "37.000016",
                                  "도17",
                                  "구18",
                                  "동19",
                                  "표시20",
                                  "주소21",
                                  memo,
                                  "88",
                                  "계좌24",
                                  "예금주25",
                                  "N",
                                  "Y"};
    auto request = Heads(s, 4);
    request.insert(request.end(), sent.begin(), sent.end());
    auto ex = Send(s, ft::kAccount, Body(request));
    ASSERT_EQ(ex.status(), 'S') << ex.text();

    auto again = LoggedIn(DemoLogin{"1000", "demo", "newpass1"});
    ASSERT_TRUE(again.session) << "field 5 is the new password";
    // sentField(n) is request field n, held at sent[n - 5]. Session field 15 takes request field
    // 14, which is sent[9], the place code.
    auto sentField = [&sent](std::size_t n) { return sent[n - 5]; };
    // Session fields 5 to 12 from request fields 5 to 12, 14 from 13, 15 to 28 from 14 to 27.
    for (std::size_t field = 5; field <= 28; ++field) {
        SCOPED_TRACE(field);
        const std::string& got = again.session->fields[field - 1];
        if (field == 13)
            EXPECT_EQ(got, "현금") << "the payment type is not the user's to change";
        else
            EXPECT_EQ(got, sentField(field <= 12 ? field : field - 1));
    }
    // The connection that sent the update must hold the same 28 fields as a fresh login.
    EXPECT_EQ(s.session->fields, again.session->fields) << "the connection's session follows the update";

    auto tooLong = request;
    // tooLong[21] is request field 22, the memo. With "b" added it is 512 bytes and refused with
    // kTooLong, and a fresh login still shows the 511-byte memo at session field 23.
    tooLong[21] = memo + "b";
    auto refused = Send(again, ft::kAccount, Body(tooLong));
    EXPECT_EQ(refused.status(), 'X');
    EXPECT_EQ(refused.text(), text::kTooLong);
    EXPECT_EQ(LoggedIn(DemoLogin{"1000", "demo", "newpass1"}).session->fields[22], memo);
}

// Registers the cases with the parameters "sqlite" and "postgresql", so each name ends in its
// engine.
INSTANTIATE_FOR_ENGINES(ServicesTest);

// Both engines hold the same demo data and answer every service with the same bytes: the same requests,
// in the same order, to a router on each.
TEST(EnginesTest, EveryServiceAnswersWithTheSameBytesOnBothEngines) {
    // Both routers are needed inside one test, so this fixture is built by hand for an engine that
    // is not a parameter. The using-declarations open the protected helpers to the test body.
    // TestBody is defined empty only because ::testing::Test declares it pure virtual.
    struct Side : RouterFixture {
        using RouterFixture::Body;
        using RouterFixture::db_;
        using RouterFixture::LoggedIn;
        using RouterFixture::Send;
        explicit Side(const char* engine) : engine_(engine) {}
        const char* engine_;
        void TestBody() override {}
        // The fixture's set-up for an engine that is not a test parameter.
        void Open() {
            // Open repeats the fixture's set-up in order. Each Side gets a fixed clock and its own
            // database, PrepareDatabase fills it with demo data, and a router is created with
            // Settings(40).
            now_ = FixedNow();
            database_ = std::make_unique<TestDatabase>(engine_, dir_.path().string());
            ASSERT_FALSE(database_->target().empty()) << database_->error();
            db_ = std::make_unique<server::Database>(database_->target());
            server::PrepareDatabase(*db_, now_);
            router_ = std::make_unique<server::RequestRouter>(*db_, Settings(40));
        }
    };
    Side sqlite("sqlite"), postgres("postgresql");
    // ASSERT_NO_FATAL_FAILURE ends the test if an ASSERT inside Open failed, before either router
    // is used.
    ASSERT_NO_FATAL_FAILURE(sqlite.Open());
    ASSERT_NO_FATAL_FAILURE(postgres.Open());

    auto a = sqlite.LoggedIn(kDemoLogin);
    auto b = postgres.LoggedIn(kDemoLogin);
    ASSERT_TRUE(a.session && b.session);
    EXPECT_EQ(a.session->fields, b.session->fields);
    const auto& f = a.session->fields;
    auto heads = std::vector<std::string>(f.begin(), f.begin() + 3);
    auto with = [&](std::vector<std::string> tail) {
        auto out = heads;
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    Store store(*sqlite.db_);
    const std::string destination = store.SearchPlaces("강남역", 1).at(0).code;
    // The order is built by hand: cargo truck 18804 with options "2" and "3", payment "3", and a
    // reservation at 18:30.
    std::vector<std::string> order(43);
    for (std::size_t i = 0; i < 3; ++i) order[i] = heads[i];
    order[3] = f[7], order[7] = f[14], order[18] = destination, order[26] = "강남상사";
    order[29] = "10", order[30] = "1", order[31] = "18804", order[32] = "2", order[33] = "3", order[34] = "1";
    order[35] = "3", order[39] = "2024-05-15 18:30";

    struct Request {
        std::uint8_t type;
        std::vector<std::string> fields;
    };
    std::vector<Request> requests;
    // The list covers every basic table, the banks, several place searches (including "%" and a
    // text with no match), the client book, a fee, and a valid order. It also has an order refused
    // for vehicle "1", then two history ranges.
    for (const char* table : {"148", "186", "187", "188", "190", "191"})
        requests.push_back({ft::kBasicData, {f[0], table}});
    requests.push_back({ft::kBanks, {"G", ""}});
    for (const char* text : {"역", "강남", "동", "A", "%", "없는곳"})
        requests.push_back({ft::kPlaceSearch, {"C11153", "O96271", text}});
    requests.push_back({ft::kClients, with({""})});
    requests.push_back({ft::kFee, with({f[14], destination})});
    // The valid order is stored on both sides before the histories are asked for. The history
    // bytes can only match if both engines give it the same number and accept time.
    requests.push_back({ft::kOrder, order});
    requests.push_back({ft::kOrder, [&] {
                            auto bad = order;
                            bad[31] = "1";
                            return bad;
                        }()});
    requests.push_back({ft::kHistory, with({"240301", "240516"})});
    requests.push_back({ft::kHistory, with({"240515", "240515"})});
    for (const auto& r : requests) {
        // The trace names the frame type and the first field after the heads, or field 1 for
        // two-field bodies.
        SCOPED_TRACE(std::to_string(r.type) + " " + (r.fields.size() > 2 ? r.fields[2] : r.fields[1]));
        auto x = sqlite.Send(a, r.type, Side::Body(r.fields));
        auto y = postgres.Send(b, r.type, Side::Body(r.fields));
        // The reply counts are asserted first, because the loop indexes y by x's count.
        ASSERT_EQ(x.replies.size(), y.replies.size());
        for (std::size_t i = 0; i < x.replies.size(); ++i) {
            EXPECT_EQ(x.replies[i].status, y.replies[i].status);
            EXPECT_EQ(x.replies[i].body, y.replies[i].body) << "part " << i + 1;
        }
    }
}

using PostgresTest = RouterFixture;

// The database drops the server's connection (a restart, a network failure): the request that meets it
// is refused with the server-error text, and the next one is served on a new connection.
TEST_P(PostgresTest, ALostConnectionRefusesOneRequestAndTheNextIsServed) {
    // The session is logged in first, and one request is served on the first database connection.
    auto s = LoggedIn(kDemoLogin);
    const auto basic = Body({s.session->fields[0], "148"});
    ASSERT_EQ(Send(s, ft::kBasicData, basic).status(), 'S');
    // DropConnections cuts the server's connections from the database side. It returns false with
    // an error text if it cannot.
    ASSERT_TRUE(database_->DropConnections()) << database_->error();
    auto refused = Send(s, ft::kBasicData, basic);
    // Exactly the request that meets the dropped connection is refused with kServerError.
    EXPECT_EQ(refused.status(), 'X');
    EXPECT_EQ(refused.text(), text::kServerError);
    auto served = Send(s, ft::kBasicData, basic);
    EXPECT_EQ(served.status(), 'S') << served.text();
    // The answer served on the new connection must equal that of a further request, so the
    // reconnection gives the same data.
    EXPECT_EQ(served.replies.back().body, Send(s, ft::kBasicData, basic).replies.back().body);
}

// This suite is registered with the single parameter "postgresql", so its case runs on that engine
// only.
INSTANTIATE_TEST_SUITE_P(Engines, PostgresTest, ::testing::Values("postgresql"), EngineName);

}  // namespace
