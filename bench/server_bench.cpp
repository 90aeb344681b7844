// Orders committed per second and history rows per second, end to end through ZelvorinNet against real
// order-server processes on loopback, on SQLite and on PostgreSQL (the cluster that ZELVORIN_PG_URL
// names; without it those figures are skipped).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "database.h"
#include "orderbook.h"
#include "protocol/fields.h"
#include "schema.h"
#include "serverprocess.h"
#include "store.h"
#include "testdatabase.h"
#include "transaction.h"
#include "zelvorin_net.h"

namespace {

// Serves both as the number of orders inserted for the history server and as the fewest rows a
// history run may return without failing.
constexpr int kHistoryOrders = 100000;

// The local date as yymmdd: six digits plus the terminator, which fits buf[8].
std::string DayText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[8];
    std::strftime(buf, sizeof buf, "%y%m%d", &tm);
    return buf;
}

// The work folder, which the library reads the server address from.
const std::filesystem::path& WorkFolder() {
    // Made once, even with many threads. The process changes into the folder, so the relative
    // "Trovanex.ini" of PointAt lands there. On failure the path is empty, and Bench and
    // StopBenches check for that.
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "server-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) return std::filesystem::path();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

// For one engine: a server on the demo data (and, on PostgreSQL, a second process on the same database)
// and one on 100k orders of the demo customer. PostgreSQL's databases are made in the cluster that
// ZELVORIN_PG_URL names (scripts/bench starts one).
struct Bench {
    std::string engine;
    std::unique_ptr<TestDatabase> ordersDb, historyDb;
    ServerProcess orders, second, history;
    std::string error;
    bool ok = false;

    // On any failure `error` is set and `ok` stays false, so every benchmark of this engine skips
    // with that message.
    explicit Bench(std::string engineName) : engine(std::move(engineName)) {
        const auto& dir = WorkFolder();
        if (dir.empty()) {
            error = "no work folder";
            return;
        }
        std::filesystem::create_directories(dir / engine);
        ordersDb = std::make_unique<TestDatabase>(engine, (dir / engine / "orders").string());
        historyDb = std::make_unique<TestDatabase>(engine, (dir / engine / "history").string());
        std::filesystem::create_directories(dir / engine / "orders");
        std::filesystem::create_directories(dir / engine / "history");
        // An empty target marks a database that could not be made. The messages of both are
        // joined.
        if (ordersDb->target().empty() || historyDb->target().empty()) {
            error = ordersDb->error() + historyDb->error();
            return;
        }
        try {
            // Filling the history database may throw. The message becomes the skip reason.
            PrepareHistory(historyDb->target());
        } catch (const std::exception& e) {
            error = e.what();
            return;
        }
        // Short-circuit order: the history server starts only if the orders server did, and the
        // second process is started only on PostgreSQL.
        ok = orders.Start(ORDER_SERVER_BIN, ordersDb->target()) &&
             history.Start(ORDER_SERVER_BIN, historyDb->target()) &&
             (engine != "postgresql" || second.Start(ORDER_SERVER_BIN, ordersDb->target()));
        if (!ok) error = "server did not start";
    }
    ~Bench() {
        orders.Stop(SIGTERM);
        second.Stop(SIGTERM);
        history.Stop(SIGTERM);
    }

    // Creates the schema and demo data, then inserts the orders in one transaction, for the
    // customer and user of "demo".
    static void PrepareHistory(const std::string& path) {
        server::Database db(path);
        std::int64_t now = std::time(nullptr);
        server::PrepareDatabase(db, now);
        server::Store store(db);
        auto user = store.FindUser("demo");
        server::OrderBook book(db);
        server::Transaction tx(db);
        server::NewOrder o;
        o.customerId = user->customerId;
        o.userId = user->id;
        o.orderer = "김민준";
        o.paymentName = "카드";
        o.origin.display = "역삼동";
        o.origin.address = "서울특별시 강남구 역삼동 역삼동 일대";
        o.destination.display = "강남역";
        o.destination.address = "서울특별시 강남구 역삼동 강남역";
        o.message = "벤치마크";
        for (int i = 0; i < kHistoryOrders; ++i) {
            // 25 × 86400 is 2,160,000 seconds, which is more than the 100000 orders, so the
            // modulus never wraps. The orders lie one second apart, from an hour ago back to about
            // 29 hours ago, all inside the 40-day window of HistoryRows.
            o.acceptedAt = now - 3600 - (i % (25 * 86400));
            // Fees cycle through 40 values, from 9000 to 28500 in steps of 500.
            o.fee = o.card = 9000 + (i % 40) * 500;
            book.Insert(o);
        }
        // Past orders are done: completed by a rider of the demo data. Left waiting, every one of them
        // would be moved on by the server's dispatcher in its first second, in the middle of the
        // order benchmarks.
        db.Exec(
            "UPDATE orders SET state = 2, dispatched_at = accepted_at + 600, completed_at = accepted_at + "
            "2400, (rider_no, rider_name, rider_phone) = (SELECT rider_no, name, phone FROM riders ORDER "
            "BY rider_no LIMIT 1)");
        // A single commit covers both the inserts and the update.
        tx.Commit();
        // Gathers PostgreSQL statistics on the freshly filled tables before the history query
        // runs.
        if (db.engine() == server::Engine::Postgres) db.Exec("ANALYZE");
    }
};

// Guards `benches`, because the threads of a multi-threaded benchmark call TheBench at the same
// time.
std::mutex benchMutex;
std::map<std::string, std::unique_ptr<Bench>> benches;

// The first caller for an engine builds its Bench under the lock while the others wait. Servers
// and data are then shared by every benchmark of that engine.
Bench& TheBench(const std::string& engine) {
    std::lock_guard lock(benchMutex);
    auto& bench = benches[engine];
    if (!bench) bench = std::make_unique<Bench>(engine);
    return *bench;
}

// Every server process is stopped, every database dropped and the work folder removed.
void StopBenches() {
    std::lock_guard lock(benchMutex);
    benches.clear();
    std::error_code ec;
    if (!WorkFolder().empty()) std::filesystem::remove_all(WorkFolder(), ec);
}

// Written to the working directory, which is the work folder, with CRLF line endings.
void PointAt(int port) {
    std::ofstream("Trovanex.ini") << "[CONNECT]\r\nIP=127.0.0.1\r\nPORT=" << port << "\r\n";
}

struct Client {
    NetHandle handle = nullptr;
    SessionRecord session{};
    // The lock covers everything from writing the ini to the end of net_Connect, so no other
    // thread can rewrite the file for a different port in between.
    explicit Client(int port) {
        static std::mutex iniMutex;
        std::lock_guard lock(iniMutex);
        PointAt(port);
        handle = net_Init(0);
        LoginInfo login{};
        std::strcpy(login.version, "14031");
        std::strcpy(login.loginId, "demo");
        std::strcpy(login.password, "demo1234");
        std::strcpy(session.fields[1], "1000");
        // A failed login leaves `handle` null, which the callers check before going on.
        if (!net_Connect(handle, &login, &session, nullptr)) {
            net_Free(handle);
            handle = nullptr;
        }
    }
    ~Client() { net_Free(handle); }
    // One-based: f(1) is fields[0].
    std::string f(int n) const { return session.fields[n - 1]; }
};

// Copies the text together with its terminating NUL into a malloc buffer, while `length` excludes
// the NUL. The caller frees `data`.
NetPacket MakePacket(std::uint16_t code, const std::string& text) {
    NetPacket p{};
    NetPacket_SetCode(&p, code);
    p.timeoutMs = 180000;
    p.length = static_cast<std::int32_t>(text.size());
    p.data = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(p.data, text.data(), text.size() + 1);
    return p;
}

// `processes` 2: the clients are shared out over two server processes on one database.
void OrdersCommitted(benchmark::State& state, const std::string& engine, int processes) {
    Bench& bench = TheBench(engine);
    if (!bench.ok) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    // With two processes, odd thread indices go to the second server and even ones to the first,
    // so 8 threads split 4 and 4.
    Client c(processes == 2 && state.thread_index() % 2 ? bench.second.port() : bench.orders.port());
    if (!c.handle) {
        state.SkipWithError("login failed");
        return;
    }
    // 43 request fields, mostly left empty. Fields 0 to 2 come from session fields 1 to 3, and
    // fields 7 and 18 both come from session field 15.
    std::vector<std::string> order(43);
    order[0] = c.f(1), order[1] = c.f(2), order[2] = c.f(3), order[7] = c.f(15), order[18] = c.f(15);
    // Kind "10", route 1, motorcycle without cargo options, goods 1, paid by card.
    const std::pair<std::size_t, std::string> fixed[] = {{29, "10"}, {30, "1"}, {31, "18801"}, {32, "0"},
                                                         {33, "0"},  {34, "1"}, {35, "3"}};
    for (const auto& [index, value] : fixed) order[index] = value;
    // Built once and sent unchanged on every iteration.
    NetPacket request = MakePacket(282, protocol::BuildRequest(order));
    NetPacket reply{};
    std::int64_t failed = 0;
    for (auto _ : state) {
        NetPacket_SetCode(&reply, 256);
        reply.timeoutMs = 180000;
        // A refused order does not stop the loop. It is only counted.
        if (!net_Request(c.handle, &request, &reply) || reply.flag != 'S') ++failed;
    }
    std::free(request.data);
    std::free(reply.data);
    // An errored run is ignored by RateKeeper, so a refused order shows as "-" in the table.
    if (failed) state.SkipWithError("an order was refused");
    state.SetItemsProcessed(state.iterations());
}

class HistoryTarget {
  public:
    HistoryTarget() {
        target_.context = this;
        // The callback recovers this object through `context` and hands the message to Note.
        target_.send = [](NetTarget* t, std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
            static_cast<HistoryTarget*>(t->context)->Note(message, lparam);
        };
    }
    NetTarget* target() { return &target_; }
    // Blocks until Note sets done_. Returns -1 on any failure, otherwise the rows summed over all
    // replies.
    std::int64_t Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return done_; });
        return failed_ ? -1 : rows_;
    }

  private:
    // Splits each reply on kFieldSep. Field 2 adds to the row count, and the reply whose field 1
    // is "E" ends the wait.
    void Note(std::uint32_t message, std::intptr_t lparam) {
        std::lock_guard lock(mutex_);
        if (message == WM_NET_REPLY) {
            auto* reply = reinterpret_cast<NetPacket*>(lparam);
            auto f = protocol::SplitFields(
                std::string_view(reply->data, static_cast<std::size_t>(reply->length)), protocol::kFieldSep);
            // A reply that is not flagged 'S' or has fewer than 3 fields ends the wait as a
            // failure.
            if (reply->flag != 'S' || f.size() < 3) {
                failed_ = done_ = true;
            } else {
                rows_ += std::atoll(std::string(f[2]).c_str());
                done_ = f[1] == "E";
            }
        } else if (message == WM_NET_FAILED || message == WM_NET_MESSAGE) {
            failed_ = done_ = true;
        }
        // Waiters are woken only once the outcome is final.
        if (done_) cv_.notify_all();
    }

    NetTarget target_{};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    bool failed_ = false;
    std::int64_t rows_ = 0;
};

void HistoryRows(benchmark::State& state, const std::string& engine) {
    Bench& bench = TheBench(engine);
    if (!bench.ok) {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    Client c(bench.history.port());
    if (!c.handle) {
        state.SkipWithError("login failed");
        return;
    }
    std::time_t now = std::time(nullptr);
    // Asks for the history from 40 days back to today, which covers every inserted order.
    NetPacket request = MakePacket(
        283, protocol::BuildRequest({c.f(1), c.f(2), c.f(3), DayText(now - 40 * 86400), DayText(now)}));
    std::int64_t rows = 0;
    for (auto _ : state) {
        // A fresh target per request, so counts and flags start at zero on each iteration.
        HistoryTarget target;
        if (!net_RequestAsync(c.handle, &request, target.target())) {
            state.SkipWithError("not queued");
            break;
        }
        std::int64_t got = target.Wait();
        // A run that returns fewer than all the inserted orders is reported as incomplete rather
        // than timed.
        if (got < kHistoryOrders) {
            state.SkipWithError("history incomplete");
            break;
        }
        rows += got;
    }
    std::free(request.data);
    // Items are rows, so items per second is rows per second.
    state.SetItemsProcessed(rows);
}

// Keeps the rates of the runs it prints, for the figures after the table.
class RateKeeper final : public benchmark::ConsoleReporter {
  public:
    // OO_None turns off colored output.
    RateKeeper() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Only iteration runs without an error that carry items_per_second are kept.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto items = run.counters.find("items_per_second");
            if (items == run.counters.end()) continue;
            // "Orders/sqlite/min_time:2.000/real_time/threads:8": the name as registered, then the settings.
            std::string name = run.benchmark_name();
            // find returns npos when a setting is absent, so with neither one the whole name is
            // kept. The example above becomes "Orders/sqlite" and is stored under
            // "Orders/sqlite/8".
            name = name.substr(0, std::min(name.find("/min_time"), name.find("/real_time")));
            rates[name + "/" + std::to_string(run.threads)] = items->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns 0 for a run that was never kept. Figure prints 0 as "-", and the checks in main
    // treat it as absent.
    double Rate(const std::string& name, int threads) const {
        auto it = rates.find(name + "/" + std::to_string(threads));
        return it == rates.end() ? 0 : it->second;
    }
    std::map<std::string, double> rates;
};

const char* Verdict(bool met) {
    return met ? "met" : "NOT met";
}

std::string Figure(double rate) {
    char buf[32];
    if (rate > 0)
        std::snprintf(buf, sizeof buf, "%12.0f", rate);
    else
        std::snprintf(buf, sizeof buf, "%12s", "-");
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Every benchmark is registered for both engines, except the two-process one, which exists
    // only for PostgreSQL, so its sqlite column prints "-".
    for (std::string engine : {"sqlite", "postgresql"}) {
        benchmark::RegisterBenchmark(("Orders/" + engine).c_str(), OrdersCommitted, engine, 1)
            ->Threads(1)
            ->Threads(8)
            ->UseRealTime()
            ->MinTime(2.0);
        if (engine == "postgresql")
            benchmark::RegisterBenchmark(("OrdersOnTwoProcesses/" + engine).c_str(), OrdersCommitted, engine,
                                         2)
                ->Threads(8)
                ->UseRealTime()
                ->MinTime(2.0);
        benchmark::RegisterBenchmark(("HistoryRows/" + engine).c_str(), HistoryRows, engine)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(3.0);
    }
    RateKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The servers are stopped before the summary is printed. The summary uses only rates kept by
    // the reporter.
    StopBenches();

    std::printf("\n%-52s %12s %12s\n", "", "sqlite", "postgresql");
    auto line = [&](const char* what, const std::string& name, int threads) {
        std::printf("%-52s %s %s\n", what, Figure(reporter.Rate(name + "/sqlite", threads)).c_str(),
                    Figure(reporter.Rate(name + "/postgresql", threads)).c_str());
    };
    line("orders committed per second, 1 client", "Orders", 1);
    line("orders committed per second, 8 clients", "Orders", 8);
    line("orders committed per second, 8 clients, 2 processes", "OrdersOnTwoProcesses", 8);
    line("history rows per second, end to end", "HistoryRows", 1);
    std::printf("\n");

    // The targets are checked against the sqlite figures only.
    const double orders1 = reporter.Rate("Orders/sqlite", 1), orders8 = reporter.Rate("Orders/sqlite", 8);
    const double historyRows = reporter.Rate("HistoryRows/sqlite", 1);
    if (orders1 > 0) std::printf("orders committed per second, 1 client: %.0f\n", orders1);
    if (orders1 > 0 && orders8 > 0)
        std::printf(
            "orders committed per second, 8 clients: %.0f = %.2fx the 1-client rate (target >= 5x): %s\n",
            orders8, orders8 / orders1, Verdict(orders8 >= 5 * orders1));
    if (historyRows > 0)
        std::printf("history rows per second, end to end: %.0f (target >= 1000000): %s\n", historyRows,
                    Verdict(historyRows >= 1e6));
    return 0;
}
