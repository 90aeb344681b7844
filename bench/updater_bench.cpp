// Download of a file set through the update worker beside `curl -o` of the same files from the same
// loopback server, and the worker's peak memory growth for a small and a large set.
//
// The server runs in a child process, so that its buffers do not count towards the updater's memory.
#include <benchmark/benchmark.h>
#include <httplib.h>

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

#include "merinta.h"
#include "serverurls.h"
#include "updatelog.h"
#include "updateview.h"
#include "updateworker.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 4;

fs::path g_root;  // served as /vsq/_update_quick/
int g_port = 0;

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

// Streams files from g_root with their length, a piece at a time.
[[noreturn]] void ServeChild(int portPipe) {
    httplib::Server server;
    server.Get("/vsq/_update_quick/(.*)", [](const httplib::Request& req, httplib::Response& res) {
        const std::string rel = req.matches[1];
        if (rel.find("..") != std::string::npos) {
            res.status = 404;
            return;
        }
        int fd = ::open((g_root / rel).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            res.status = 404;
            return;
        }
        const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
        res.set_content_provider(
            size, "application/octet-stream",
            [fd](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                static thread_local std::vector<char> buf(1 << 20);
                ssize_t n = ::pread(fd, buf.data(), std::min(length, buf.size()), static_cast<off_t>(offset));
                if (n <= 0) return false;
                return sink.write(buf.data(), static_cast<std::size_t>(n));
            },
            [fd](bool) { ::close(fd); });
    });
    int port = server.bind_to_any_port("127.0.0.1");
    if (::write(portPipe, &port, sizeof port) != sizeof port) _exit(1);
    ::close(portPipe);
    server.listen_after_bind();
    _exit(0);
}

long ReadStatusKib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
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
    updater::CMerinta app({program.string() + "/", "TrovanexIU"});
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

void BM_CurlOutput(benchmark::State& state) {
    const int mib = static_cast<int>(state.range(0));
    for (auto _ : state) {
        double seconds = RunCurlOnce(mib);
        if (seconds < 0) {
            state.SkipWithError("curl failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * kFiles * (std::int64_t(mib) << 20));
}

// The ratio alternates the two downloads, so that a change in the machine's load or cache state falls on
// both alike, and compares the medians.
void PrintRatio(int mib, int pairs) {
    std::vector<double> curl, worker;
    for (int i = 0; i < pairs; ++i) {
        long growth = 0;
        double c = RunCurlOnce(mib);
        double w = RunWorkerOnce(mib, growth);
        if (c < 0 || w < 0) {
            std::printf("updater/curl ratio: a download failed\n");
            return;
        }
        curl.push_back(c);
        worker.push_back(w);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf(
        "updater/curl throughput ratio (%d MiB, median of %d alternating pairs): %.2f (target >= 0.9)\n",
        kFiles * mib, pairs, median(curl) / median(worker));
}

BENCHMARK(BM_CurlOutput)->Arg(64)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_UpdateWorker)->Arg(64)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_UpdateWorker)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/updater-bench-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    g_root = fs::path(folder) / "root";
    MakeSet(64);  // 4 × 64 MiB = 256 MiB
    MakeSet(1);

    int fds[2];
    if (::pipe(fds) != 0) return 1;
    pid_t server = ::fork();
    if (server == 0) {
        ::close(fds[0]);
        ServeChild(fds[1]);
    }
    ::close(fds[1]);
    if (::read(fds[0], &g_port, sizeof g_port) != sizeof g_port || g_port <= 0) return 1;
    ::close(fds[0]);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    PrintRatio(64, 7);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    fs::remove_all(folder);
    return 0;
}
