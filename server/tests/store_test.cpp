// The store's life cycle, dispatch over time, and the small parsers of the server.
#include <gtest/gtest.h>

#include <fstream>

#include "database.h"
#include "historyservice.h"
#include "options.h"
#include "orderbook.h"
#include "routerfixture.h"
#include "schema.h"
#include "statement.h"
#include "tempdir.h"
#include "updatehttpserver.h"

using namespace server;

namespace {

using StoreTest = RouterFixture;

TEST_F(StoreTest, ReopeningKeepsTheDataAndANewerSchemaIsRefused) {
    auto orders = OrderBook(*db_).CountOrders();
    EXPECT_GT(orders, 100);
    EXPECT_EQ(db_->UserVersion(), kSchemaVersion);
    Statement mode(*db_, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), "wal") << "readers never wait for a committing order";
    {
        Database again(dir_.file("orders.db"));
        PrepareDatabase(again, now_ + 86400);
        EXPECT_EQ(OrderBook(again).CountOrders(), orders) << "demo data only for a new file";
        again.SetUserVersion(kSchemaVersion + 1);
    }
    Database newer(dir_.file("orders.db"));
    EXPECT_THROW(PrepareDatabase(newer, now_), DatabaseError);
}

TEST_F(StoreTest, TheSameSeedGivesTheSameDemoData) {
    TempDir other;
    Database db(other.file("copy.db"));
    PrepareDatabase(db, now_);
    auto digest = [](Database& d) {
        Statement st(d, "SELECT group_concat(code || display || lon, ',') FROM places");
        Statement orders(d, "SELECT group_concat(accepted_at || fee || payment_name, ',') FROM orders");
        st.Step();
        orders.Step();
        return st.Text(0) + orders.Text(0);
    };
    EXPECT_EQ(digest(db), digest(*db_));
}

TEST_F(StoreTest, DispatchMovesOrdersOnWithTheClock) {
    auto s = LoggedIn(kDemoLogin);
    OrderBook book(*db_);
    NewOrder o;
    o.customerId = s.session->customerId;
    o.userId = s.session->userId;
    o.acceptedAt = now_;
    o.fee = 9000;
    auto no = book.Insert(o);
    struct Step {
        std::int64_t at;
        OrderState state;
    };
    for (auto [at, state] :
         {Step{59, OrderState::Accepted}, Step{60, OrderState::Dispatched}, Step{119, OrderState::Dispatched},
          Step{120, OrderState::Completed}, Step{600, OrderState::Completed}}) {
        book.AdvanceDispatch(now_ + at, 60);
        EXPECT_EQ(book.StateOf(no), state) << "at +" << at << " s";
    }
    Statement st(*db_, "SELECT rider_no, rider_name, rider_phone FROM orders WHERE order_no = ?");
    st.Bind(1, no);
    ASSERT_TRUE(st.Step());
    for (int c = 0; c < 3; ++c) EXPECT_FALSE(st.Text(c).empty());
}

TEST(DayRangeTest, AcceptsRealDaysInEitherOrder) {
    auto may1 = DayRange("240501", "240501");
    ASSERT_TRUE(may1);
    EXPECT_EQ(FormatLocalTime(may1->first), "2024-05-01 00:00:00");
    EXPECT_EQ(FormatLocalTime(may1->second), "2024-05-01 23:59:59");
    auto leap = DayRange("240301", "240229");
    ASSERT_TRUE(leap);
    EXPECT_EQ(FormatLocalTime(leap->first), "2024-02-29 00:00:00");
    EXPECT_EQ(FormatLocalTime(leap->second), "2024-03-01 23:59:59");
    for (const char* bad : {"230229", "241301", "240500", "24051", "2405011", "24O501", ""})
        EXPECT_FALSE(DayRange(bad, "240501")) << bad;
}

TEST(UpdatePathTest, StaysInsideTheRoot) {
    TempDir root;
    std::filesystem::create_directories(root.path() / "bin");
    std::ofstream(root.path() / "bin" / "a.dll") << "x";
    std::ofstream(root.path() / "list.txt") << "x";
    std::filesystem::create_symlink("/etc", root.path() / "out");
    EXPECT_EQ(ResolveUpdatePath(root.path(), "list.txt"),
              std::filesystem::canonical(root.path() / "list.txt"));
    EXPECT_TRUE(ResolveUpdatePath(root.path(), "bin/a.dll"));
    for (const char* bad : {"", "/etc/passwd", "../x", "bin/../../x", "bin\\a.dll", "..", "out/passwd"})
        EXPECT_FALSE(ResolveUpdatePath(root.path(), bad)) << bad;
}

TEST(OptionsTest, ParsesValuesAndRejectsBadOnes) {
    std::string error;
    auto o = ParseOptions({"--port", "0", "--db", "x.db", "--part-rows", "7", "--client-version", "15000",
                           "--dispatch-seconds", "5", "--update-root", "/srv/u", "--http-port", "0"},
                          error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->port, 0);
    EXPECT_EQ(o->db, "x.db");
    EXPECT_EQ(o->partRows, 7u);
    EXPECT_EQ(o->clientVersion, "15000");
    EXPECT_EQ(o->dispatchSeconds, 5);
    EXPECT_EQ(o->updateRoot, "/srv/u");
    EXPECT_EQ(o->httpPort, 0);
    EXPECT_EQ(ParseOptions({}, error)->port, 7531);
    EXPECT_TRUE(ParseOptions({"--help"}, error)->help);
    for (auto bad : std::vector<std::vector<std::string>>{{"--port", "70000"},
                                                          {"--port"},
                                                          {"--part-rows", "0"},
                                                          {"--client-version", std::string(90, '1')},
                                                          {"--bogus", "1"},
                                                          {"--dispatch-seconds", "x"}})
        EXPECT_FALSE(ParseOptions(bad, error)) << bad[0];
    // The message names what is wrong, also for an unknown option at the end of the line.
    for (auto [args, message] :
         {std::pair{std::vector<std::string>{"--port", "1", "--bogus"}, "unknown option --bogus"},
          std::pair{std::vector<std::string>{"--db"}, "missing value for --db"}}) {
        EXPECT_FALSE(ParseOptions(args, error));
        EXPECT_EQ(error, message);
    }
}

}  // namespace
