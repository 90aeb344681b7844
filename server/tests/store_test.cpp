// The store's life cycle, dispatch over time, and the small parsers of the server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "database.h"
#include "dispatcher.h"
#include "historyservice.h"
#include "options.h"
#include "orderbook.h"
#include "routerfixture.h"
#include "schema.h"
#include "statement.h"
#include "tempdir.h"
#include "transaction.h"
#include "updatehttpserver.h"

using namespace server;

namespace {

using StoreTest = RouterFixture;

TEST_P(StoreTest, ReopeningKeepsTheDataAndANewerSchemaIsRefused) {
    // This count is the baseline that reopening and preparing the database again must leave
    // unchanged.
    auto orders = OrderBook(*db_).CountOrders();
    EXPECT_GT(orders, 100);
    EXPECT_EQ(db_->UserVersion(), kSchemaVersion);
    if (!postgres()) {
        Statement mode(*db_, "PRAGMA journal_mode");
        ASSERT_TRUE(mode.Step());
        EXPECT_EQ(mode.Text(0), "wal") << "readers never wait for a committing order";
    }
    {
        // A second connection to the same target, prepared with a time one day later; since the
        // stored version is already current, no demo orders are added.
        Database again(database_->target());
        PrepareDatabase(again, now_ + 86400);
        EXPECT_EQ(OrderBook(again).CountOrders(), orders) << "demo data only for a new database";
        // Raising the stored version past kSchemaVersion means the next PrepareDatabase finds a
        // schema newer than it knows. The scope closes this connection before that happens.
        again.SetUserVersion(kSchemaVersion + 1);
    }
    Database newer(database_->target());
    EXPECT_THROW(PrepareDatabase(newer, now_), DatabaseError);
}

// On each engine the same as in a new SQLite file: the demo of either engine shows the same world.
TEST_P(StoreTest, TheSameSeedGivesTheSameDemoData) {
    // The reference is a separate SQLite file seeded at the same now_, so the fixture's database
    // of either engine must match it.
    TempDir other;
    Database db(other.file("copy.db"));
    PrepareDatabase(db, now_);
    auto digest = [](Database& d) {
        std::string out;
        Statement places(d, "SELECT poi_id, code, display, lon, lat FROM places ORDER BY poi_id");
        while (places.Step()) {
            char coords[64];
            // %.17g prints enough digits for a double to round-trip, so even the smallest
            // difference in a coordinate changes the digest.
            std::snprintf(coords, sizeof coords, "%.17g %.17g", places.Real(3), places.Real(4));
            out += std::to_string(places.Int(0)) + places.Text(1) + places.Text(2) + coords + ",";
        }
        Statement orders(
            d,
            "SELECT order_no, accepted_at, fee, payment_name, d_company, reserved_at FROM orders "
            "ORDER BY order_no");
        while (orders.Step())
            for (int c = 0; c < 6; ++c) out += orders.Text(c) + (c == 5 ? ";" : ",");
        return out;
    };
    const std::string expected = digest(db);
    // This guards against an empty or tiny digest, which would make the equality below say
    // nothing.
    EXPECT_GT(expected.size(), 10000u);
    EXPECT_EQ(digest(*db_), expected);
}

class DispatchTest : public StoreTest {
  protected:
    // Inserts an order with fee 9000, accepted at now_ for customer and user 1. A reservation's
    // text is the first 16 characters of the formatted local time, that is the minutes without the
    // seconds, which is the form ReservationTime reads.
    std::int64_t Place(std::optional<std::int64_t> reservedAt) {
        NewOrder o;
        o.customerId = 1;
        o.userId = 1;
        o.acceptedAt = now_;
        o.reservedAt = reservedAt;
        if (reservedAt) o.reservation = FormatLocalTime(*reservedAt).substr(0, 16);
        o.fee = 9000;
        return OrderBook(*db_).Insert(o);
    }

    // Polls the order's state through the fixture's own connection until it is `state`.
    ::testing::AssertionResult Reaches(std::int64_t orderNo, OrderState state) {
        // The state is read once before any sleep, so an order already in the state passes at
        // once; after that it is read every 20 ms for up to 10 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        OrderState now = OrderBook(*db_).StateOf(orderNo);
        while (now != state) {
            if (std::chrono::steady_clock::now() > deadline)
                return ::testing::AssertionFailure() << "order " << orderNo << " still " << StateName(now)
                                                     << " after 10 s, expected " << StateName(state);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            now = OrderBook(*db_).StateOf(orderNo);
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_P(DispatchTest, OrdersMoveOnWithTheClockAndAReservedOneOnlyFromItsTime) {
    const std::int64_t plain = Place(std::nullopt);
    const std::int64_t later = Place(now_ + 3600);
    const std::int64_t passed = Place(now_ - 600);  // the user was told and sent it anyway
    struct Step {
        std::int64_t at;
        OrderState plain, later;
    };
    using enum OrderState;
    // With a 60 s step, a plain order is dispatched at +60 and completed at +120. The order
    // reserved for +3600 stays Accepted until +3660 and completes at +3720. Each boundary is also
    // checked one second before it.
    const Step steps[] = {
        {59, Accepted, Accepted},      {60, Dispatched, Accepted},   {119, Dispatched, Accepted},
        {120, Completed, Accepted},    {3659, Completed, Accepted},  {3660, Completed, Dispatched},
        {3719, Completed, Dispatched}, {3720, Completed, Completed},
    };
    OrderBook book(*db_);
    for (const auto& s : steps) {
        // The times only increase from step to step, and each call moves states according to the
        // time it is given.
        book.AdvanceDispatch(now_ + s.at, 60);
        EXPECT_EQ(book.StateOf(plain), s.plain) << "at +" << s.at << " s";
        EXPECT_EQ(book.StateOf(later), s.later) << "reserved for +3600 s, at +" << s.at << " s";
        // An order whose reservation has already passed follows the plain order's column exactly.
        EXPECT_EQ(book.StateOf(passed), s.plain) << "a passed reservation, at +" << s.at << " s";
    }
    // Once dispatched, the reserved order carries a rider number, name and phone. Its
    // dispatched_at is the call time +3660, not the reservation time.
    Statement st(*db_,
                 "SELECT rider_no, rider_name, rider_phone, dispatched_at FROM orders WHERE order_no = ?");
    st.Bind(1, later);
    ASSERT_TRUE(st.Step());
    for (int c = 0; c < 3; ++c) EXPECT_FALSE(st.Text(c).empty());
    EXPECT_EQ(st.Int(3), now_ + 3660);
}

TEST_P(DispatchTest, TheRunningDispatcherHoldsAReservedOrderUntilItsClockReachesTheTime) {
    const std::int64_t plain = Place(std::nullopt);
    const std::int64_t reserved = Place(now_ + 3600);
    // The clock is atomic because the dispatcher's thread reads it; setting it moves the
    // dispatcher's time forward without any real waiting.
    std::atomic<std::int64_t> clock{now_ + 30};
    Dispatcher dispatcher(database_->target(), 1, [&clock] { return clock.load(); });
    dispatcher.Start();
    // The plain order moving on shows that the dispatcher has been round the orders at this time.
    ASSERT_TRUE(Reaches(plain, OrderState::Dispatched));
    EXPECT_EQ(OrderBook(*db_).StateOf(reserved), OrderState::Accepted);
    // One second before the reservation: the plain order completing at this time shows that the
    // dispatcher has run, while the reserved order must still be Accepted.
    clock = now_ + 3599;
    ASSERT_TRUE(Reaches(plain, OrderState::Completed));
    EXPECT_EQ(OrderBook(*db_).StateOf(reserved), OrderState::Accepted);

    // At +3610 the reservation time has passed, so the reserved order may move on.
    clock = now_ + 3610;
    EXPECT_TRUE(Reaches(reserved, OrderState::Dispatched));
    clock = now_ + 3620;
    EXPECT_TRUE(Reaches(reserved, OrderState::Completed));
    // The dispatcher is stopped here so that its thread no longer uses the database when the
    // fixture tears it down.
    dispatcher.Stop();
}

TEST_P(StoreTest, DemoOrdersAreReservedAndMovedOnLikeRealOnesAndNameTheirClientsCompanies) {
    // Returns -1 when the count query yields no row.
    auto count = [this](const std::string& where) {
        Statement st(*db_, "SELECT count(*) FROM orders WHERE " + where);
        return st.Step() ? st.Int(0) : -1;
    };
    EXPECT_GT(count("reserved_at IS NOT NULL AND state = 2"), 0) << "past reservations";
    EXPECT_EQ(count("reserved_at > dispatched_at OR reserved_at > completed_at"), 0)
        << "no order moved on before its reservation time";
    // State 0 is the waiting state: a reservation still in the future must not have moved on.
    EXPECT_EQ(count("reserved_at > " + std::to_string(now_) + " AND state <> 0"), 0);
    EXPECT_EQ(count("reserved_at > " + std::to_string(now_) + " AND state = 0"), 2)
        << "two reservations still to come";
    // The history's 도착지회사명 is the book's company of the destination's contact and 전화1, or nothing.
    EXPECT_GT(count("d_company <> ''"), 20);
    // Because both sides go through coalesce, a NULL company and an empty one count as the same.
    EXPECT_EQ(count("coalesce(d_company, '') <> coalesce((SELECT c.company FROM clients c WHERE "
                    "c.customer_id = orders.customer_id AND c.name = orders.d_name AND "
                    "c.phone1 = orders.d_phone), '')"),
              0);
}

// Long enough to come in several batches from PostgreSQL's cursor; one left half way leaves the connection
// ready for the next statement.
TEST_P(StoreTest, AHistoryOfThousandsOfRowsComesWholeInOrderAndMayBeLeftHalfWay) {
    constexpr int kOrders = 4500;
    OrderBook book(*db_);
    {
        Transaction tx(*db_);
        NewOrder o;
        o.customerId = 2;
        o.userId = 4;
        for (int i = 0; i < kOrders; ++i) {
            // i % 1000 spreads the acceptance times over now_ to now_ + 999, all inside the
            // History range below; each time is shared by four or five orders.
            o.acceptedAt = now_ + i % 1000;
            o.fee = i;
            book.Insert(o);
        }
        tx.Commit();
    }
    // History calls the callback for each row and stops when the callback returns false. With
    // stopAt 0, ++rows never equals 0, so every row is read.
    auto read = [&](int stopAt) {
        int rows = 0;
        std::string last = "9999";
        bool ordered = true;
        book.History(2, now_, now_ + 1000, [&](const HistoryView& r) {
            // The first column's text must not increase from row to row.
            ordered = ordered && std::string(r[0]) <= last;
            last = std::string(r[0]);
            return ++rows != stopAt;
        });
        EXPECT_TRUE(ordered);
        return rows;
    };
    EXPECT_EQ(read(0), kOrders);
    // This read stops after 2500 of the 4500 rows, while the rest of the result is still pending.
    EXPECT_EQ(read(2500), 2500);
    // After the abandoned read, a count on the same connection must agree with one taken through
    // TestDatabase's separate connection.
    EXPECT_EQ(OrderBook(*db_).CountOrders(), database_->Number("SELECT count(*) FROM orders"));
    EXPECT_EQ(read(0), kOrders);
}

// On PostgreSQL one connection among all processes moves orders on; when it ends, another takes over.
TEST_P(DispatchTest, OneConnectionLeadsTheDispatchUntilItEnds) {
    auto first = std::make_unique<Database>(database_->target());
    Database second(database_->target());
    // On a fresh connection the first take of the lead succeeds on both engines.
    EXPECT_TRUE(OrderBook(*first).TakeDispatchLead());
    EXPECT_TRUE(OrderBook(*first).TakeDispatchLead()) << "the leader keeps leading";
    // On PostgreSQL a second connection is refused while the first one leads; on SQLite every
    // connection gets the lead.
    EXPECT_EQ(OrderBook(second).TakeDispatchLead(), !postgres()) << "SQLite has no lock to share";
    // Destroying the first Database closes its connection, and that is what releases the lead.
    first.reset();
    // The lock goes when the server notices the connection's end, a moment after the close.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 20 ms for up to 10 s.
    bool taken = OrderBook(second).TakeDispatchLead();
    while (!taken && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        taken = OrderBook(second).TakeDispatchLead();
    }
    EXPECT_TRUE(taken) << "no take-over within 10 s of the leader's end";
}

using SqliteStoreTest = RouterFixture;

TEST_P(SqliteStoreTest, AnOlderDatabaseIsMigratedWithItsOrders) {
    // A file as the first schema left it: the current one without the columns that came later.
    TempDir old;
    {
        Database db(old.file("old.db"));
        PrepareDatabase(db, now_);
        // Dropping the later columns, clearing the demo orders and setting user_version to 1 makes
        // the file look like the first schema, so the next PrepareDatabase has to migrate it.
        db.Exec(
            "ALTER TABLE orders DROP COLUMN reserved_at; ALTER TABLE orders DROP COLUMN d_company;"
            "DELETE FROM orders; PRAGMA user_version = 1;");
        // The customer's first client supplies a contact name and phone that the book knows.
        Statement client(db, "SELECT name, phone1, company FROM clients WHERE customer_id = 1 ORDER BY id");
        ASSERT_TRUE(client.Step());
        // Orders of the customer of the demo login; the times are now_ + the given seconds.
        struct OldOrder {
            const char* reservation;
            int accepted, dispatched, completed, state;
            std::string contact, phone;
        };
        // Offsets are in seconds from now_; for example, -20700 is five hours and forty-five
        // minutes before it.
        const OldOrder orders[] = {
            // Reserved for 14:40, yet moved on and completed at once (the fault of the older server).
            {"2024-05-15 14:40", -20700, -20640, -20580, 2, "", ""},
            // Reserved for 10:00 and moved on from then: it stays as it is.
            {"2024-05-15 10:00", -10800, -7140, -6000, 2, client.Text(0), client.Text(1)},
            // A reservation text no server could read is kept as text.
            {"내일 오전", -600, -540, -480, 2, client.Text(0), "02-000-0000"},
        };
        Statement insert(
            db,
            "INSERT INTO orders (customer_id, user_id, accepted_at, state, dispatched_at, "
            "completed_at, rider_no, rider_name, rider_phone, d_name, d_phone, reservation, fee, "
            "cash, card) VALUES (1, 1, ?, ?, ?, ?, '7001', '김민준', '010-1234-5678', ?, ?, ?, "
            "9000, 9000, 0)");
        for (const auto& o : orders) {
            // Next binds the placeholders in order: accepted, state, dispatched and completed
            // here, then contact, phone and reservation on the next line.
            insert.Next(now_ + o.accepted).Next(o.state).Next(now_ + o.dispatched).Next(now_ + o.completed);
            insert.Next(o.contact).Next(o.phone).Next(o.reservation).Run();
        }
    }
    Database db(old.file("old.db"));
    PrepareDatabase(db, now_);
    EXPECT_EQ(db.UserVersion(), kSchemaVersion);
    Statement st(db,
                 "SELECT state, reserved_at, rider_no, coalesce(d_company, ''), dispatched_at, order_no "
                 "FROM orders ORDER BY order_no");
    Statement company(db, "SELECT company FROM clients WHERE customer_id = 1 ORDER BY id LIMIT 1");
    ASSERT_TRUE(company.Step());
    ASSERT_TRUE(st.Step());
    // The first order's number is kept so that the dispatch can be checked after the migration.
    const std::int64_t waiting = st.Int(5);
    EXPECT_EQ(st.Int(0), 0) << "waits for its time again";
    // The reservation text has become a timestamp that formats back to the same minute with :00
    // seconds.
    EXPECT_EQ(FormatLocalTime(st.Int(1)), "2024-05-15 14:40:00");
    EXPECT_EQ(st.Text(2), "") << "and for a rider";
    EXPECT_EQ(st.Text(3), "");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Int(0), 2);
    EXPECT_EQ(FormatLocalTime(st.Int(1)), "2024-05-15 10:00:00");
    // The correctly handled order keeps its original dispatch time.
    EXPECT_EQ(st.Int(4), now_ - 7140);
    EXPECT_EQ(st.Text(3), company.Text(0)) << "the book knows the contact and the phone";
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Int(0), 2);
    // The text that cannot be read leaves reserved_at empty.
    EXPECT_EQ(st.Text(1), "");
    // No company is set because the phone differs from the client's phone1, even though the name
    // matches.
    EXPECT_EQ(st.Text(3), "") << "the contact's name with another phone";
    EXPECT_FALSE(st.Step());

    // The migrated file serves on: the order moves on from its reservation time.
    OrderBook book(db);
    // +9000 still leaves the migrated order waiting. At +9660 it is dispatched, which is the same
    // 60 s step after the reservation time that the dispatch test shows.
    book.AdvanceDispatch(now_ + 9000, 60);
    EXPECT_EQ(book.StateOf(waiting), OrderState::Accepted);
    book.AdvanceDispatch(now_ + 9660, 60);
    EXPECT_EQ(book.StateOf(waiting), OrderState::Dispatched);
}

INSTANTIATE_FOR_ENGINES(StoreTest);
INSTANTIATE_FOR_ENGINES(DispatchTest);
// Files of the schema versions before PostgreSQL was served.
INSTANTIATE_TEST_SUITE_P(Engines, SqliteStoreTest, ::testing::Values("sqlite"), EngineName);

TEST(ReservationTimeTest, ReadsTheOrderFormsTextAndNothingElse) {
    // The form is exactly "YYYY-MM-DD HH:MM", and the date must exist in the calendar.
    for (const char* good : {"2024-05-16 10:30", "2024-02-29 00:00", "2024-12-31 23:59"}) {
        auto at = ReservationTime(good);
        ASSERT_TRUE(at) << good;
        // Formatting back adds only the :00 seconds, so the parsed time is exactly the written
        // minute.
        EXPECT_EQ(FormatLocalTime(*at), std::string(good) + ":00");
    }
    // The cases refused include seconds, an hour with one digit, slashes, 29 February in a year
    // that is not a leap year, day 31 of a 30-day month, hour 24, minute 60, month 13, a month or
    // day of zero, and text with leading space or missing a digit.
    for (const char* bad : {"", "2024-05-16", "2024-05-16 10:30:00", "2024-05-16 9:30", "2024/05/16 10:30",
                            "2023-02-29 10:00", "2024-04-31 10:00", "2024-05-16 24:00", "2024-05-16 10:60",
                            "2024-13-01 10:00", "2024-00-10 10:00", "2024-05-00 10:00", " 2024-05-16 10:3"})
        EXPECT_FALSE(ReservationTime(bad)) << bad;
}

TEST(DayRangeTest, AcceptsRealDaysInEitherOrder) {
    // The days are in YYMMDD form. The range runs from 00:00:00 of the earlier day to 23:59:59 of
    // the later one.
    auto may1 = DayRange("240501", "240501");
    ASSERT_TRUE(may1);
    EXPECT_EQ(FormatLocalTime(may1->first), "2024-05-01 00:00:00");
    EXPECT_EQ(FormatLocalTime(may1->second), "2024-05-01 23:59:59");
    // The arguments are given in reverse order, and the range still starts at the earlier day.
    auto leap = DayRange("240301", "240229");
    ASSERT_TRUE(leap);
    EXPECT_EQ(FormatLocalTime(leap->first), "2024-02-29 00:00:00");
    EXPECT_EQ(FormatLocalTime(leap->second), "2024-03-01 23:59:59");
    // Refused: 29 February in a year that is not a leap year, month 13, day zero, five or seven
    // digits, a letter O in place of a zero, and empty text.
    for (const char* bad : {"230229", "241301", "240500", "24051", "2405011", "24O501", ""})
        EXPECT_FALSE(DayRange(bad, "240501")) << bad;
}

TEST(UpdatePathTest, StaysInsideTheRoot) {
    TempDir root;
    std::filesystem::create_directories(root.path() / "bin");
    std::ofstream(root.path() / "bin" / "a.dll") << "x";
    std::ofstream(root.path() / "list.txt") << "x";
    // The symbolic link leads outside the root, so a path through it must be refused even though
    // its text stays inside.
    std::filesystem::create_symlink("/etc", root.path() / "out");
    // A good path comes back canonical, with links resolved.
    EXPECT_EQ(ResolveUpdatePath(root.path(), "list.txt"),
              std::filesystem::canonical(root.path() / "list.txt"));
    EXPECT_TRUE(ResolveUpdatePath(root.path(), "bin/a.dll"));
    // Also refused: empty, absolute, parent-escaping and backslash paths, and the root's parent
    // itself.
    for (const char* bad : {"", "/etc/passwd", "../x", "bin/../../x", "bin\\a.dll", "..", "out/passwd"})
        EXPECT_FALSE(ResolveUpdatePath(root.path(), bad)) << bad;
}

TEST(DatabaseTargetTest, TellsTheEnginesApartAndSpellsParametersForPostgres) {
    EXPECT_TRUE(IsPostgresUrl("postgresql://u@h:5432/d"));
    EXPECT_TRUE(IsPostgresUrl("postgres://u@h/d"));
    for (const char* file : {"orders.db", "./postgresql:/x.db", "/srv/postgres/orders.db", ""})
        EXPECT_FALSE(IsPostgresUrl(file)) << file;
    // The password is masked both in the user part of the URL and in a password query parameter;
    // the other parameters stay as they are.
    EXPECT_EQ(DisplayTarget("postgresql://u:secret@h:5432/d"), "postgresql://u:****@h:5432/d");
    EXPECT_EQ(DisplayTarget("postgresql://u@h:5432/d"), "postgresql://u@h:5432/d");
    EXPECT_EQ(DisplayTarget("postgresql://u@h/d?sslmode=require&password=secret&x=1"),
              "postgresql://u@h/d?sslmode=require&password=****&x=1");
    EXPECT_EQ(DisplayTarget("orders.db"), "orders.db");
    // A bare ? becomes $N by position, ?N keeps its number N, and a ? inside a single-quoted
    // literal stays as it is, also after a doubled quote.
    for (auto [sqlite, postgres] :
         {std::pair{"a = ? AND b = ?", "a = $1 AND b = $2"},
          std::pair{"a = ?1 OR b = ?1 LIMIT ?2", "a = $1 OR b = $1 LIMIT $2"},
          std::pair{"a LIKE ? ESCAPE '\\' AND b = '?'", "a LIKE $1 ESCAPE '\\' AND b = '?'"},
          std::pair{"c = 'it''s ?' AND d = ?", "c = 'it''s ?' AND d = $1"}})
        EXPECT_EQ(PostgresParameters(sqlite), postgres) << sqlite;
}

TEST(OptionsTest, ParsesValuesAndRejectsBadOnes) {
    std::string error;
    auto o = ParseOptions(
        {"--port", "0", "--db", "x.db", "--part-rows", "7", "--client-version", "15000", "--dispatch-seconds",
         "5", "--update-root", "/srv/u", "--http-port", "0", "--db-connections", "3"},
        error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->port, 0);
    EXPECT_EQ(o->db, "x.db");
    EXPECT_EQ(o->partRows, 7u);
    EXPECT_EQ(o->clientVersion, "15000");
    EXPECT_EQ(o->dispatchSeconds, 5);
    EXPECT_EQ(o->updateRoot, "/srv/u");
    EXPECT_EQ(o->httpPort, 0);
    EXPECT_EQ(o->dbConnections, 3u);
    // Empty arguments give the defaults, among them port 7531.
    EXPECT_EQ(ParseOptions({}, error)->port, 7531);
    EXPECT_TRUE(ParseOptions({"--help"}, error)->help);
    for (auto bad : std::vector<std::vector<std::string>>{{"--port", "70000"},
                                                          {"--port"},
                                                          {"--part-rows", "0"},
                                                          {"--client-version", std::string(90, '1')},
                                                          {"--bogus", "1"},
                                                          {"--dispatch-seconds", "x"},
                                                          {"--db-connections", "0"}})
        EXPECT_FALSE(ParseOptions(bad, error)) << bad[0];
    // The message names what is wrong, also for an unknown option at the end of the line.
    for (auto [args, message] :
         {std::pair{std::vector<std::string>{"--port", "1", "--bogus"}, "unknown option --bogus"},
          std::pair{std::vector<std::string>{"--db"}, "missing value for --db"}}) {
        // The message is compared as a whole, so it must name the option itself.
        EXPECT_FALSE(ParseOptions(args, error));
        EXPECT_EQ(error, message);
    }
}

}  // namespace
