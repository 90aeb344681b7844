// Two order-server processes on one PostgreSQL database, as a deployment runs them on several machines.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/rowlist.h"
#include "rawclient.h"
#include "serverfixture.h"

namespace {

// The first process logs kLeads once it holds the dispatch, and a process that finds another one
// holding it logs kWaits. SetUp waits for both lines, and the first test counts kLeads in each
// log.
constexpr const char* kLeads = "dispatch: this process moves the orders on";
constexpr const char* kWaits = "dispatch: another process moves the orders on";

// Runs the fixture's own server as the first process and second_ as another process, both with the
// PostgreSQL engine. second_ is started on database_->target(), so both processes store orders in
// one database.
class MultiProcessTest : public ServerFixture {
  protected:
    const char* Engine() const override { return "postgresql"; }

    // The first process leads the dispatch before the second one starts.
    void SetUp() override {
        // Both processes get the same dispatch option, so the only difference between them is the
        // order in which they start.
        StartServer({"--dispatch-seconds", "1"});
        // Waiting here, before the second process exists, makes the first the one that leads.
        // Otherwise the second could win the lead, and the later counts (one kLeads in server.log,
        // none in second.log) would fail.
        ASSERT_TRUE(LogShows("server.log", kLeads));
        ASSERT_TRUE(second_.Start(ORDER_SERVER_BIN, database_->target(), {"--dispatch-seconds", "1"},
                                  dir_.file("second.log")))
            << "the second order-server did not start";
        // kWaits shows that the second process found the first one's lead, not merely that it came
        // up.
        ASSERT_TRUE(LogShows("second.log", kWaits));
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "--- second server's log ---\n" << Log("second.log");
        ServerFixture::TearDown();
    }

    // Rereads the whole file on each call, so the polls below see lines as they are appended; a
    // file that cannot be opened reads as an empty string.
    std::string Log(const std::string& name) const {
        std::ifstream file(dir_.file(name));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        // Searching again from at + 1 also counts overlapping matches, e.g. "aa" in "aaa" counts
        // 2.
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    ::testing::AssertionResult LogShows(const std::string& name, const std::string& what) const {
        // Polls every 20 ms for up to 15 s. Returning an AssertionResult lets both ASSERT_TRUE and
        // EXPECT_TRUE print which log and text timed out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (Log(name).find(what) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return ::testing::AssertionFailure()
                       << name << " does not show \"" << what << "\" after 15 s";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionSuccess();
    }

    // A logged-in connection that places orders; after a failure it logs in again at the port given.
    class Orderer {
      public:
        // Each call builds a new RawClient, and the old one's destructor closes the previous
        // socket. Returns false when the login gets no reply or a status other than 'S'.
        bool Connect(int port) {
            client_ = std::make_unique<RawClient>(port);
            auto login = client_->Login("1000", "demo", "demo1234");
            if (!login || login->status != 'S') return false;
            auto session = protocol::SplitFields(login->body, '\x01');
            // Clearing all 43 fields means a login after a reconnect rebuilds the template from
            // the new session only; field 36 is left for Place.
            order_.assign(43, "");
            for (std::size_t i = 0; i < 3; ++i) order_[i] = std::string(session[i]);
            order_[7] = order_[18] = std::string(session[14]);
            order_[29] = "10", order_[30] = "1", order_[31] = "18801", order_[32] = "0", order_[33] = "0";
            order_[34] = "1", order_[35] = "3";
            return true;
        }
        // The order's number once acknowledged; 0 when the connection failed (the order may or may not
        // have been stored), -1 when the server refused it.
        std::int64_t Place(const std::string& message) {
            order_[36] = message;
            // A failed send or read returns 0, because the order may already be stored. A reply
            // that is not 'S', or a row list that does not hold exactly one row, returns -1.
            // Otherwise row 0, field 0 is parsed as the number, and std::stoll throws if it is not
            // numeric.
            if (!client_->SendFrame(26, protocol::BuildRequest(order_))) return 0;
            auto reply = client_->ReadFrame();
            if (!reply) return 0;
            if (reply->status != 'S') return -1;
            auto rows = protocol::ParseRowList(reply->body);
            return rows.size() == 1 ? std::stoll(std::string(rows.field(0, 0))) : -1;
        }

      private:
        std::unique_ptr<RawClient> client_;
        std::vector<std::string> order_;
    };

    // Every order row, the demo data's included; callers compare it against a snapshot taken
    // before they order.
    std::set<std::int64_t> StoredOrderNumbers() {
        std::set<std::int64_t> out;
        for (const auto& n : database_->Column("SELECT order_no FROM orders")) out.insert(std::stoll(n));
        return out;
    }

    ServerProcess second_;
};

TEST_F(MultiProcessTest, BothTakeOrdersWithNumbersOfTheirOwnAndOneDispatches) {
    // The snapshot keeps the orders already in the database out of the checks below.
    const auto before = StoredOrderNumbers();
    // 2 processes × 3 clients × 15 orders gives 90 acknowledgements expected.
    constexpr int kClientsEach = 3, kOrdersEach = 15;
    std::mutex mutex;
    std::vector<std::int64_t> acknowledged;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // port is captured by value per thread; the shared counters and vector are captured by
    // reference and are only read after every thread is joined.
    for (int port : {server_.port(), second_.port()})
        for (int c = 0; c < kClientsEach; ++c)
            threads.emplace_back([&, port] {
                Orderer o;
                if (!o.Connect(port)) {
                    ++failures;
                    return;
                }
                for (int i = 0; i < kOrdersEach; ++i) {
                    // The message tags each order with its port, so the per-port SQL count below
                    // can tell which process stored it.
                    const std::int64_t no = o.Place("port " + std::to_string(port));
                    // A failed order counts but does not end the thread: the remaining orders are
                    // still tried.
                    if (no <= 0) {
                        ++failures;
                        continue;
                    }
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(no);
                }
            });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    // Asserted rather than expected: the uniqueness and storage checks below mean little when the
    // count is already off.
    ASSERT_EQ(acknowledged.size(), std::size_t{2 * kClientsEach * kOrdersEach});
    const std::set<std::int64_t> unique(acknowledged.begin(), acknowledged.end());
    // Both processes hand out numbers on one database, so a number given out by both would shrink
    // the set.
    EXPECT_EQ(unique.size(), acknowledged.size()) << "an order number handed out twice";
    const auto stored = StoredOrderNumbers();
    // Exactly 90 new rows: neither process stored extra rows beside the acknowledged ones.
    EXPECT_EQ(stored.size(), before.size() + acknowledged.size());
    for (auto no : acknowledged) EXPECT_TRUE(stored.count(no) && !before.count(no)) << no;
    // Each process stored all 3 × 15 = 45 orders sent to it.
    for (int port : {server_.port(), second_.port()})
        EXPECT_EQ(database_->Number("SELECT count(*) FROM orders WHERE message = 'port " +
                                    std::to_string(port) + "'"),
                  kClientsEach * kOrdersEach);

    // The orders move on, by the first process only.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 50 ms for up to 20 s until none of this test's orders has state 0 any more.
    while (database_->Number("SELECT count(*) FROM orders WHERE state = 0 AND message LIKE 'port %'") != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(database_->Number("SELECT count(*) FROM orders WHERE state = 0 AND message LIKE 'port %'"), 0)
        << "no order got a rider within 20 s";
    // The first process led exactly once and the second never did, nor did it log moving orders
    // on.
    EXPECT_EQ(Count(Log("server.log"), kLeads), 1u);
    EXPECT_EQ(Count(Log("second.log"), kLeads), 0u);
    EXPECT_EQ(Count(Log("second.log"), "orders moved on"), 0u);
}

// The process that leads the dispatch is killed while orders stream into both: every order it
// acknowledged is stored, the other process goes on serving and takes the dispatch over, and the killed
// process's clients log in again at the other one and go on ordering.
TEST_F(MultiProcessTest, AKilledProcessLosesNoAcknowledgedOrderAndTheOtherServesOn) {
    // Forty orders per client leave the stream running well past the kill point.
    constexpr int kClientsEach = 3, kOrdersEach = 40;
    std::mutex mutex;
    std::vector<std::int64_t> acknowledged;
    // fromFirst gates the kill. A first-port client that cannot log in, at the start or again
    // after the kill, counts as a reconnect failure.
    std::atomic<int> fromFirst{0}, failuresOnSecond{0}, reconnectFailures{0}, refusals{0};
    std::atomic<int> afterKill{0};
    std::atomic<bool> killed{false};
    std::vector<std::thread> threads;
    for (int port : {server_.port(), second_.port()})
        for (int c = 0; c < kClientsEach; ++c)
            threads.emplace_back([&, port] {
                const bool first = port == server_.port();
                Orderer o;
                if (!o.Connect(port)) {
                    ++(first ? reconnectFailures : failuresOnSecond);
                    return;
                }
                for (int i = 0; i < kOrdersEach; ++i) {
                    const std::int64_t no = o.Place("stream");
                    if (no < 0) {
                        ++refusals;
                        continue;
                    }
                    // 0 means the connection failed. That is only expected from a client of the
                    // first process after killed is set; any other case is a failure and ends the
                    // thread.
                    if (no == 0) {
                        if (!first || !killed) {
                            ++failuresOnSecond;
                            return;
                        }
                        // Its server is gone: log in at the other one, as a user does after the message.
                        if (!o.Connect(second_.port())) {
                            ++reconnectFailures;
                            return;
                        }
                        // The order that met the dead connection is not retried; the loop goes on,
                        // so each client still makes 40 attempts in all.
                        continue;
                    }
                    // afterKill counts acknowledgements made once the kill flag is set, from
                    // either process. Being above zero shows ordering goes on after the kill.
                    if (killed) ++afterKill;
                    if (first) ++fromFirst;
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(no);
                }
            });
    // Waits for at least 2 × 3 = 6 acknowledgements from the first process (up to 30 s), so the
    // kill falls in the middle of the stream.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fromFirst < 2 * kClientsEach && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Set before the kill, so a client whose connection breaks during it already sees killed and
    // reconnects instead of counting a failure.
    killed = true;
    // SIGKILL gives the process no chance to shut down; Stop returns its wait status, checked with
    // WIFSIGNALED below.
    const int status = server_.Stop(SIGKILL);
    for (auto& t : threads) t.join();

    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_GE(fromFirst, 2 * kClientsEach) << "the first process acknowledged orders before it was killed";
    EXPECT_EQ(failuresOnSecond, 0) << "the second process failed a request";
    EXPECT_EQ(reconnectFailures, 0);
    EXPECT_EQ(refusals, 0);
    EXPECT_GT(afterKill, 0);
    const auto stored = StoredOrderNumbers();
    // Only acknowledged numbers are checked. Orders whose reply was lost with the process may or
    // may not be stored, and the test does not judge them.
    for (auto no : acknowledged) EXPECT_TRUE(stored.count(no)) << "acknowledged order " << no << " is lost";
    EXPECT_EQ(std::set<std::int64_t>(acknowledged.begin(), acknowledged.end()).size(), acknowledged.size());
    // LogShows waits up to 15 s, the time the second process has to take the lead over.
    EXPECT_TRUE(LogShows("second.log", kLeads)) << "the second process did not take the dispatch over";
}

// A single server process on PostgreSQL, whose connections the test database can end from outside.
class PostgresServerTest : public ServerFixture {
  protected:
    const char* Engine() const override { return "postgresql"; }
};

// The database ends the server's connections (a restart of it, a network failure): the request that
// meets a dead one is refused with the written server-error text and logged, the process stays up and
// the next request is served on a new connection.
TEST_F(PostgresServerTest, ALostDatabaseConnectionIsRefusedOnceAndMadeAgain) {
    RawClient c(server_.port());
    auto login = c.Login("1000", "demo", "demo1234");
    ASSERT_TRUE(login && login->status == 'S');
    // EXPECT rather than ASSERT inside the lambda, since it returns a value; a failed send still
    // lets ReadFrame report the missing reply.
    auto basic = [&c] {
        EXPECT_TRUE(c.SendFrame(11, protocol::BuildRequest({"K0000001", "148"})));
        return c.ReadFrame();
    };
    // A served request first proves the server holds a live database connection before it is
    // dropped.
    ASSERT_EQ(basic()->status, 'S');
    ASSERT_TRUE(database_->DropConnections()) << database_->error();
    // Order matters: exactly the first request after the drop is refused with 'X', and the one
    // after it must be served with 'S'.
    auto refused = basic();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 'X');
    EXPECT_EQ(platform::Cp949ToUtf8(refused->body), "서버에서 처리하지 못했습니다. 잠시 후 다시 시도하세요.");
    auto served = basic();
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 'S');
    // The process is stopped before its log is read, so the log is read after the process has
    // ended.
    server_.Stop(SIGTERM);
    std::ifstream file(dir_.file("server.log"));
    std::stringstream log;
    log << file.rdbuf();
    EXPECT_NE(log.str().find("database connection lost"), std::string::npos) << log.str();
}

}  // namespace
