// Download of a file set through the update worker beside `curl -o` of the same files from the same
// loopback server, the worker's peak memory growth for a small and a large set, and the peak memory
// growth of the serving side.
//
// The server is a real order-server process serving the update folder, so that its buffers do not
// count towards the updater's memory and its own memory can be read from outside.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "serverprocess.h"
#include "serverurls.h"
#include "updatecheck.h"
#include "updatelog.h"
#include "updateview.h"
#include "updateworker.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 4;

fs::path g_root;  // served as /vsq/_update_quick/
int g_port = 0;
std::string g_serverPid;

void MakeSet(int mib) {
    const fs::path folder = g_root / ("tessaroCustPC/set" + std::to_string(mib));
    fs::create_directories(folder);
    std::mt19937_64 rng(mib);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    std::string list = "bench\r\n";
    for (int f = 0; f < kFiles; ++f) {
        const std::string name = "set" + std::to_string(mib) + "/file" + std::to_string(f) + ".bin";
        std::ofstream out(g_root / "tessaroCustPC" / name, std::ios::binary);
        for (int m = 0; m < mib; ++m) {
            for (auto& w : block) w = rng();
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * 8));
        }
        list += name + "|1|" + std::to_string(std::int64_t(mib) << 20) + "\r\n";
    }
    std::ofstream(g_root / ("set" + std::to_string(mib) + ".list"), std::ios::binary) << list;
}

long ReadStatusKib(const char* key, const std::string& process = "self") {
    std::ifstream in("/proc/" + process + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

void ResetPeakRss(const std::string& process = "self") {
    std::ofstream("/proc/" + process + "/clear_refs") << "5";
}

class NullView final : public updater::UpdateView {
  public:
    void ShowTexts(const std::string&, const std::string&) override {}
    void SetOverallPosition(std::int64_t) override {}
    void SetFileRange(std::int64_t) override {}
    void SetFilePosition(std::int64_t) override {}
    void Close() override {}
};

class NoPause final : public updater::Sleeper {
  public:
    void Sleep(int) override {}
};

class NoBoxes final : public updater::MessageBoxes {
  public:
    updater::MbResult Show(const std::string&, const std::string&, updater::MbIcon,
                           updater::MbButtons) override {
        return updater::MbResult::Ok;
    }
};

std::string Base() {
    return "http://127.0.0.1:" + std::to_string(g_port) + "/vsq/_update_quick/";
}

// One run of the update worker into a fresh program folder; returns its wall time, or -1 on failure.
// peakGrowthKib receives the growth of the peak resident size during the run.
double RunWorkerOnce(int mib, long& peakGrowthKib) {
    const fs::path program = g_root.parent_path() / "program";
    fs::remove_all(program);
    fs::create_directories(program);
    updater::UpdateCheck app({program.string() + "/", "TrovanexIU"});
    if (!app.CheckUpdateFiles(Base() + "set" + std::to_string(mib) + ".list", "version.dat")) return -1;
    updater::FixedWallClock clock({2014, 5, 7, 9, 3, 5, 42});
    updater::UpdateLog log(program.string() + "/", clock);
    NullView view;
    NoPause sleeper;
    NoBoxes boxes;
    std::atomic<int> cancel{0};
    // Dirty pages of the previous run must not be written back on this run's time.
    ::sync();
    const long rssBefore = ReadStatusKib("VmRSS:");
    ResetPeakRss();

    auto t0 = std::chrono::steady_clock::now();
    updater::UpdateThreadProc(
        {app, "version.dat", Base() + "tessaroCustPC/", cancel, view, log, sleeper, boxes});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    peakGrowthKib = ReadStatusKib("VmHWM:") - rssBefore;
    if (fs::file_size(program / ("set" + std::to_string(mib)) / "file0.bin") != (std::uintmax_t(mib) << 20))
        return -1;
    return seconds;
}

// One `curl -o` of the same files into a fresh folder; returns its wall time, or -1 on failure.
double RunCurlOnce(int mib) {
    const fs::path out = g_root.parent_path() / "curl";
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::string> args{"curl", "-s", "-f"};
    for (int f = 0; f < kFiles; ++f) {
        const std::string name = "file" + std::to_string(f) + ".bin";
        args.push_back("-o");
        args.push_back((out / name).string());
        args.push_back(Base() + "tessaroCustPC/set" + std::to_string(mib) + "/" + name);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::sync();

    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || status != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// What the paired run measured, for the target lines printed after the table.
struct PairFigures {
    int mib = 0;
    int pairs = 0;
    double curlMedian = 0, workerMedian = 0;
    double workerPeakMiB = 0, serverPeakMiB = 0;
};
PairFigures g_pairs;

// Each iteration downloads the set with curl and then with the worker, so that a change in the machine's
// load or cache state falls on both alike; the table and the ratio come from the same medians.
void BM_WorkerBesideCurl(benchmark::State& state) {
    const int mib = static_cast<int>(state.range(0));
    std::vector<double> curl, worker;
    long workerPeak = 0, serverPeak = 0;
    for (auto _ : state) {
        const long serverBefore = ReadStatusKib("VmRSS:", g_serverPid);
        ResetPeakRss(g_serverPid);
        double c = RunCurlOnce(mib);
        long growth = 0;
        double w = RunWorkerOnce(mib, growth);
        serverPeak = std::max(serverPeak, ReadStatusKib("VmHWM:", g_serverPid) - serverBefore);
        if (c < 0 || w < 0) {
            state.SkipWithError(c < 0 ? "curl failed" : "update worker failed");
            return;
        }
        curl.push_back(c);
        worker.push_back(w);
        workerPeak = std::max(workerPeak, growth);
        state.SetIterationTime(w);
    }
    state.SetBytesProcessed(state.iterations() * kFiles * (std::int64_t(mib) << 20));
    g_pairs = {mib,
               static_cast<int>(curl.size()),
               Median(curl),
               Median(worker),
               workerPeak / 1024.0,
               serverPeak / 1024.0};
    state.counters["curl_median_ms"] = g_pairs.curlMedian * 1000;
    state.counters["worker_median_ms"] = g_pairs.workerMedian * 1000;
    state.counters["ratio"] = g_pairs.curlMedian / g_pairs.workerMedian;
    state.counters["peak_rss_growth_MiB"] = g_pairs.workerPeakMiB;
    state.counters["server_peak_growth_MiB"] = g_pairs.serverPeakMiB;
}

void BM_UpdateWorker(benchmark::State& state) {
    const int mib = static_cast<int>(state.range(0));
    long peakGrowthKib = 0;
    for (auto _ : state) {
        long growth = 0;
        double seconds = RunWorkerOnce(mib, growth);
        if (seconds < 0) {
            state.SkipWithError("update worker failed");
            return;
        }
        state.SetIterationTime(seconds);
        peakGrowthKib = std::max(peakGrowthKib, growth);
    }
    state.SetBytesProcessed(state.iterations() * kFiles * (std::int64_t(mib) << 20));
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peakGrowthKib) / 1024.0;
}

BENCHMARK(BM_WorkerBesideCurl)->Arg(64)->Iterations(7)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_UpdateWorker)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/updater-bench-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    g_root = fs::path(folder) / "root";
    MakeSet(64);  // 4 × 64 MiB = 256 MiB
    MakeSet(1);

    ServerProcess server;
    if (!server.Start(ORDER_SERVER_BIN, (fs::path(folder) / "orders.db").string(),
                      {"--update-root", g_root.string(), "--http-port", "0"})) {
        std::fprintf(stderr, "order-server did not start\n");
        return 1;
    }
    g_port = server.httpPort();
    g_serverPid = std::to_string(server.pid());

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_pairs.pairs > 0) {
        std::printf(
            "updater/curl throughput ratio (%d MiB, median of %d alternating pairs: curl %.0f ms, "
            "updater %.0f ms): %.2f (target >= 0.9)\n",
            kFiles * g_pairs.mib, g_pairs.pairs, g_pairs.curlMedian * 1000, g_pairs.workerMedian * 1000,
            g_pairs.curlMedian / g_pairs.workerMedian);
        std::printf("updater peak memory growth while installing %d MiB: %.1f MiB (target <= 16)\n",
                    kFiles * g_pairs.mib, g_pairs.workerPeakMiB);
        std::printf("order-server peak memory growth while serving %d MiB twice: %.1f MiB (target <= 16)\n",
                    kFiles * g_pairs.mib, g_pairs.serverPeakMiB);
    }
    server.Stop(SIGTERM);
    fs::remove_all(folder);
    return 0;
}
