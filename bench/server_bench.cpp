// Orders committed per second and history rows per second, end to end through ZelvorinNet against a
// real order-server process on loopback.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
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
#include "transaction.h"
#include "zelvorin_net.h"

namespace {

constexpr int kHistoryOrders = 100000;

std::string DayText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[8];
    std::strftime(buf, sizeof buf, "%y%m%d", &tm);
    return buf;
}

// A work folder with one server on the demo data and one on 100k orders of the demo customer.
struct Bench {
    std::filesystem::path dir;
    ServerProcess orders;
    ServerProcess history;
    bool ok = false;

    Bench() {
        std::string pattern = (std::filesystem::temp_directory_path() / "server-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        dir = pattern;
        PrepareHistory((dir / "history.db").string());
        ok = orders.Start(ORDER_SERVER_BIN, (dir / "orders.db").string()) &&
             history.Start(ORDER_SERVER_BIN, (dir / "history.db").string());
        // The library reads the server address from the working folder.
        ok = ok && ::chdir(dir.c_str()) == 0;
    }
    ~Bench() {
        orders.Stop(SIGTERM);
        history.Stop(SIGTERM);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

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
            o.acceptedAt = now - 3600 - (i % (25 * 86400));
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
        tx.Commit();
    }
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

void PointAt(int port) {
    std::ofstream("Trovanex.ini") << "[CONNECT]\r\nIP=127.0.0.1\r\nPORT=" << port << "\r\n";
}

struct Client {
    NetHandle handle = nullptr;
    SessionRecord session{};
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
        if (!net_Connect(handle, &login, &session, nullptr)) {
            net_Free(handle);
            handle = nullptr;
        }
    }
    ~Client() { net_Free(handle); }
    std::string f(int n) const { return session.fields[n - 1]; }
};

NetPacket MakePacket(std::uint16_t code, const std::string& text) {
    NetPacket p{};
    NetPacket_SetCode(&p, code);
    p.timeoutMs = 180000;
    p.length = static_cast<std::int32_t>(text.size());
    p.data = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(p.data, text.data(), text.size() + 1);
    return p;
}

void BM_OrdersCommitted(benchmark::State& state) {
    Bench& bench = TheBench();
    if (!bench.ok) {
        state.SkipWithError("server did not start");
        return;
    }
    Client c(bench.orders.port());
    if (!c.handle) {
        state.SkipWithError("login failed");
        return;
    }
    std::vector<std::string> order(43);
    order[0] = c.f(1), order[1] = c.f(2), order[2] = c.f(3), order[7] = c.f(15), order[18] = c.f(15);
    // Kind "10", route 1, motorcycle without cargo options, goods 1, paid by card.
    const std::pair<std::size_t, std::string> fixed[] = {{29, "10"}, {30, "1"}, {31, "18801"}, {32, "0"},
                                                         {33, "0"},  {34, "1"}, {35, "3"}};
    for (const auto& [index, value] : fixed) order[index] = value;
    NetPacket request = MakePacket(282, protocol::BuildRequest(order));
    NetPacket reply{};
    std::int64_t failed = 0;
    for (auto _ : state) {
        NetPacket_SetCode(&reply, 256);
        reply.timeoutMs = 180000;
        if (!net_Request(c.handle, &request, &reply) || reply.flag != 'S') ++failed;
    }
    std::free(request.data);
    std::free(reply.data);
    if (failed) state.SkipWithError("an order was refused");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrdersCommitted)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);

class HistoryTarget {
  public:
    HistoryTarget() {
        target_.context = this;
        target_.send = [](NetTarget* t, std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
            static_cast<HistoryTarget*>(t->context)->Note(message, lparam);
        };
    }
    NetTarget* target() { return &target_; }
    std::int64_t Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return done_; });
        return failed_ ? -1 : rows_;
    }

  private:
    void Note(std::uint32_t message, std::intptr_t lparam) {
        std::lock_guard lock(mutex_);
        if (message == WM_NET_REPLY) {
            auto* reply = reinterpret_cast<NetPacket*>(lparam);
            auto f = protocol::SplitFields(
                std::string_view(reply->data, static_cast<std::size_t>(reply->length)), protocol::kFieldSep);
            if (reply->flag != 'S' || f.size() < 3) {
                failed_ = done_ = true;
            } else {
                rows_ += std::atoll(std::string(f[2]).c_str());
                done_ = f[1] == "E";
            }
        } else if (message == WM_NET_FAILED || message == WM_NET_MESSAGE) {
            failed_ = done_ = true;
        }
        if (done_) cv_.notify_all();
    }

    NetTarget target_{};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    bool failed_ = false;
    std::int64_t rows_ = 0;
};

void BM_HistoryRows(benchmark::State& state) {
    Bench& bench = TheBench();
    if (!bench.ok) {
        state.SkipWithError("server did not start");
        return;
    }
    Client c(bench.history.port());
    if (!c.handle) {
        state.SkipWithError("login failed");
        return;
    }
    std::time_t now = std::time(nullptr);
    NetPacket request = MakePacket(
        283, protocol::BuildRequest({c.f(1), c.f(2), c.f(3), DayText(now - 40 * 86400), DayText(now)}));
    std::int64_t rows = 0;
    for (auto _ : state) {
        HistoryTarget target;
        if (!net_RequestAsync(c.handle, &request, target.target())) {
            state.SkipWithError("not queued");
            break;
        }
        std::int64_t got = target.Wait();
        if (got < kHistoryOrders) {
            state.SkipWithError("history incomplete");
            break;
        }
        rows += got;
    }
    std::free(request.data);
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_HistoryRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Keeps the rates of the runs it prints, for the target lines after the table.
class RateKeeper final : public benchmark::ConsoleReporter {
  public:
    RateKeeper() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto items = run.counters.find("items_per_second");
            if (items == run.counters.end()) continue;
            const std::string name = run.benchmark_name();
            if (name.rfind("BM_OrdersCommitted", 0) == 0)
                (run.threads == 1 ? orders1 : orders8) = items->second.value;
            else if (name.rfind("BM_HistoryRows", 0) == 0)
                historyRows = items->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double orders1 = 0, orders8 = 0, historyRows = 0;
};

const char* Verdict(bool met) {
    return met ? "met" : "NOT met";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.orders1 > 0) std::printf("orders committed per second, 1 client: %.0f\n", reporter.orders1);
    if (reporter.orders1 > 0 && reporter.orders8 > 0)
        std::printf(
            "orders committed per second, 8 clients: %.0f = %.2fx the 1-client rate (target >= 5x): %s\n",
            reporter.orders8, reporter.orders8 / reporter.orders1,
            Verdict(reporter.orders8 >= 5 * reporter.orders1));
    if (reporter.historyRows > 0)
        std::printf("history rows per second, end to end: %.0f (target >= 1000000): %s\n",
                    reporter.historyRows, Verdict(reporter.historyRows >= 1e6));
    return 0;
}
