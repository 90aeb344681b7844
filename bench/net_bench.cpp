// Round trips through net_Request beside a raw blocking loop against the same loopback peer, and the
// throughput of the frame codec and the row-list parser.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "benchwire.h"
#include "protocol/fields.h"
#include "protocol/frame.h"
#include "protocol/login.h"
#include "protocol/rowlist.h"
#include "zelvorin_net.h"

namespace {

using benchwire::Frame;
using benchwire::ReadExact;
using benchwire::WriteAll;

// Greets, answers the login, then answers every frame at once with a fixed reply. One thread serves every
// connection: with a thread each, the connection whose thread the scheduler happened to keep on the
// client's processor answered several times faster than the other, whichever client it was.
class EchoPeer {
  public:
    // Port 0 is left in `sa`, so the kernel picks a free loopback port, and getsockname reads it
    // back into `port_`. Any failure aborts, because a benchmark with no peer has nothing to
    // measure. The thread starts last, once every descriptor it polls exists.
    explicit EchoPeer(std::string reply) : reply_(std::move(reply)) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listen_, 8) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || pipe2(stop_, O_CLOEXEC) != 0)
            std::abort();
        port_ = ntohs(sa.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    // The byte on the stop pipe wakes the poll in Run, which returns. The join comes before any
    // close, so Run never polls a descriptor that is already closed.
    ~EchoPeer() {
        (void)!write(stop_[1], "x", 1);
        thread_.join();
        for (const Client& c : clients_) close(c.fd);
        close(listen_);
        close(stop_[0]);
        close(stop_[1]);
    }
    int Port() const { return port_; }

  private:
    // `login` stays true until the first frame from this connection is answered. That first frame
    // gets the login reply, and every later frame gets the fixed reply.
    struct Client {
        int fd;
        bool login = true;
    };

    void Run() {
        // The session body is 28 fields, "F1\x01F2\x01" up to "F28\x01", built once per run.
        const std::string greeting = protocol::BuildGreeting("A1B2C3D4E5", NET_CLIENT_VERSION);
        std::string session;
        for (int i = 1; i <= 28; ++i) {
            session += 'F';
            session += std::to_string(i);
            session += '\x01';
        }
        // Both answers are framed once, outside the loop, so each reply is a single WriteAll of a
        // prebuilt buffer.
        const std::string loginFrame = Frame(1, 'S', session);
        const std::string replyFrame = Frame(11, 'S', reply_);
        // Shared by every client and reused across frames, so its capacity grows only to the
        // largest body seen.
        std::vector<char> body;
        for (;;) {
            // Rebuilt on each pass because clients_ changes. Slot 0 is the stop pipe, slot 1 the
            // listener, and slot i from 2 on is clients_[i - 2].
            std::vector<pollfd> fds = {{stop_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
            for (const Client& c : clients_) fds.push_back({c.fd, POLLIN, 0});
            // A failed poll, for example one interrupted by a signal, is simply retried.
            if (poll(fds.data(), fds.size(), -1) < 0) continue;
            // The stop pipe is checked first, so shutdown wins even when clients still have frames
            // pending.
            if (fds[0].revents) return;
            if (fds[1].revents & POLLIN) {
                // A new connection gets the greeting at once, before any frame is read from it.
                const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    int one = 1;
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    WriteAll(fd, greeting.data(), greeting.size());
                    // Appended after `fds` was built, so the new client is first polled on the
                    // next pass, and the i - 2 mapping stays valid for this one.
                    clients_.push_back({fd});
                }
            }
            // A frame is small: once its first byte is here, the rest follows at once.
            for (std::size_t i = 2; i < fds.size(); ++i) {
                // revents also reports hang-ups and errors. A closed client then fails ReadExact
                // and is dropped below.
                if (!fds[i].revents) continue;
                Client& c = clients_[i - 2];
                std::uint8_t head[8];
                protocol::FrameHeader h;
                // Reads the 8-byte header. A header that DecodeHeader does not return Ok for is
                // treated like a broken connection.
                bool ok = ReadExact(c.fd, reinterpret_cast<char*>(head), 8) &&
                          protocol::DecodeHeader(head, h) == protocol::HeaderResult::Ok;
                if (ok) {
                    // The body is read in full but never looked at. Consuming exactly `h.length`
                    // bytes keeps the stream on a frame boundary for the next header.
                    body.resize(h.length);
                    ok = ReadExact(c.fd, body.data(), body.size());
                }
                if (ok) {
                    const std::string& out = c.login ? loginFrame : replyFrame;
                    c.login = false;
                    ok = WriteAll(c.fd, out.data(), out.size());
                }
                // The failed client is only marked with -1. Erasing it here would shift clients_
                // against the `fds` indices still being walked.
                if (!ok) {
                    close(c.fd);
                    c.fd = -1;
                }
            }
            // Marked clients are removed only after the walk.
            std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
        }
    }

    std::string reply_;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::vector<Client> clients_;
    std::thread thread_;
};

// Four fields, each ending in \x01, sent unchanged on every round trip.
const std::string kRequestBody =
    "0000123\x01"
    "20240101\x01"
    "20240131\x01"
    "1\x01";
// Built as "1\x01" and then four entries of 23 bytes each ("field-i", \x02, "0123456789\x02",
// "abc\x01"), so 2 + 4 × 23 = 94 bytes.
const std::string kReplyBody = [] {
    std::string s = "1\x01";
    for (int i = 0; i < 4; ++i)
        s += "field-" + std::to_string(i) +
             "\x02"
             "0123456789\x02"
             "abc\x01";
    return s;
}();

// The library's client: a handle logged in to the peer through a temporary "Trovanex.ini".
class LibraryClient {
  public:
    // The folder name carries the process id, so concurrent runs do not share it. The folder
    // becomes the working directory and receives the ini before net_Init and net_Connect are
    // called.
    explicit LibraryClient(int port)
        : dir_(std::filesystem::temp_directory_path() / ("net-bench-" + std::to_string(getpid()))),
          previous_(std::filesystem::current_path()) {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        std::ofstream(dir_ / "Trovanex.ini") << "[CONNECT]\nIP=127.0.0.1\nPORT=" << port << "\n";
        handle_ = net_Init(0);
        LoginInfo login{};
        std::strcpy(login.version, NET_CLIENT_VERSION);
        std::strcpy(login.loginId, "bench");
        std::strcpy(login.password, "bench");
        SessionRecord session{};
        // A failed login is recorded rather than aborted, so the benchmark can skip with an error.
        ok_ = net_Connect(handle_, &login, &session, nullptr) != 0;
        // The request is set up once and reused on every round trip. `data` points into body_,
        // which is never changed afterwards, so the pointer stays valid for the object's life.
        NetPacket_SetCode(&request_, 267);
        request_.data = body_.data();
        request_.length = static_cast<std::int32_t>(body_.size());
        request_.timeoutMs = 180000;
        reply_.timeoutMs = 180000;
    }
    // Teardown is in reverse order: the reply buffer, the connection, the handle, then the working
    // directory is restored before the temporary folder is deleted.
    ~LibraryClient() {
        std::free(reply_.data);
        net_Disconnect(handle_);
        net_Free(handle_);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    bool Ok() const { return ok_; }
    // net_Request returns nonzero on success.
    bool RoundTrip() { return net_Request(handle_, &request_, &reply_) != 0; }

  private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
    NetHandle handle_ = nullptr;
    bool ok_ = false;
    std::string body_ = kRequestBody;
    NetPacket request_{};
    NetPacket reply_{};
};

// The baseline: one blocking send of header and body, then reads until the whole reply is in.
class RawClient {
  public:
    // in_ is a 64 KiB receive buffer, and frame_ holds the request framed once.
    explicit RawClient(int port) : in_(64 * 1024), frame_(Frame(11, 0, kRequestBody)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(static_cast<std::uint16_t>(port));
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) std::abort();
        // The greeting is only drained, not parsed: a single recv of up to 100 bytes, where only a
        // closed or failed socket aborts.
        char greeting[100];
        if (recv(fd_, greeting, sizeof greeting, 0) <= 0) std::abort();
        // The peer answers any first frame with its login reply, whatever the body holds.
        std::string login = Frame(1, 0,
                                  "BR\x01"
                                  "bench\x01"
                                  "digest\x01");
        WriteAll(fd_, login.data(), login.size());
        std::uint8_t head[8];
        protocol::FrameHeader h;
        // Consumes the login reply, so the first timed round trip starts on a frame boundary.
        ReadExact(fd_, reinterpret_cast<char*>(head), 8);
        protocol::DecodeHeader(head, h);
        ReadExact(fd_, in_.data(), h.length);
    }
    ~RawClient() { close(fd_); }
    // The peer sends exactly one reply frame per request. Counting received bytes up to replySize_
    // therefore takes in exactly one reply, however recv splits it.
    void RoundTrip() {
        WriteAll(fd_, frame_.data(), frame_.size());
        std::size_t got = 0;
        while (got < replySize_) {
            ssize_t r = recv(fd_, in_.data() + got, in_.size() - got, 0);
            if (r <= 0) std::abort();
            got += static_cast<std::size_t>(r);
        }
    }

  private:
    int fd_ = -1;
    std::vector<char> in_;
    std::string frame_;
    // 8 header bytes plus the 94-byte kReplyBody, which makes 102.
    std::size_t replySize_ = 8 + kReplyBody.size();
};

void BM_NetRequestRoundTrip(benchmark::State& state) {
    EchoPeer peer(kReplyBody);
    LibraryClient client(peer.Port());
    // When skipped before the loop, the benchmark library does not enter the loop, so no round
    // trips are timed.
    if (!client.Ok()) state.SkipWithError("login failed");
    for (auto _ : state)
        if (!client.RoundTrip()) state.SkipWithError("request failed");
    // One item per round trip, so items per second is round trips per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_RawRoundTrip(benchmark::State& state) {
    EchoPeer peer(kReplyBody);
    RawClient client(peer.Port());
    for (auto _ : state) client.RoundTrip();
    state.SetItemsProcessed(state.iterations());
}

// Written by BM_RoundTripRatio and read by main after every benchmark has run. It stays 0 if that
// benchmark did not run.
double g_ratio = 0;

// Both loops in short alternating batches, so that the load of a shared machine falls on both alike.
void BM_RoundTripRatio(benchmark::State& state) {
    EchoPeer peer(kReplyBody);
    LibraryClient library(peer.Port());
    RawClient raw(peer.Port());
    if (!library.Ok()) state.SkipWithError("login failed");
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    constexpr int kBatch = 100;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) library.RoundTrip();
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) raw.RoundTrip();
        auto t2 = Clock::now();
        // Raw time divided by library time equals library rate divided by raw rate. For example,
        // library 5.0 ms and raw 4.5 ms per batch gives 0.90.
        ratios.push_back(std::chrono::duration<double>(t2 - t1) / std::chrono::duration<double>(t1 - t0));
    }
    // The median pair: a burst of load from elsewhere spoils a few batches, not the figure.
    std::sort(ratios.begin(), ratios.end());
    // Takes the middle element, and the upper middle for an even count: index 3 of 7 ratios, index
    // 4 of 8.
    g_ratio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["ratio"] = g_ratio;
    // Each iteration is 2 × 100 round trips.
    state.SetItemsProcessed(state.iterations() * 2 * kBatch);
}

void BM_FrameEncode(benchmark::State& state) {
    const std::string body(static_cast<std::size_t>(state.range(0)), 'x');
    std::string out;
    for (auto _ : state) {
        // The header is encoded on every pass, so the figure covers both encoding and copying the
        // body after it.
        auto h = protocol::EncodeHeader({27, 0, static_cast<std::uint32_t>(body.size())});
        out.assign(reinterpret_cast<const char*>(h.data()), h.size());
        out.append(body);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the 8 header bytes with the body, so 1032 bytes per iteration for the 1024 case.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size() + 8));
}

void BM_FrameDecode(benchmark::State& state) {
    // Framed once, so the loop measures only header decoding and copying the body from offset 8.
    const std::string frame = Frame(27, 'S', std::string(static_cast<std::size_t>(state.range(0)), 'x'));
    std::string body;
    for (auto _ : state) {
        protocol::FrameHeader h;
        if (protocol::DecodeHeader(reinterpret_cast<const std::uint8_t*>(frame.data()), h) !=
            protocol::HeaderResult::Ok)
            std::abort();
        body.assign(frame.data() + 8, h.length);
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

// A history-like reply: 20 fields of 5 to 20 bytes per row.
std::string RealisticRowList(int rows) {
    // The fixed seed makes every run parse the same text. The characters range from '0' to 'z' in
    // ASCII, so digits, letters and the punctuation between them.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(5, 20);
    std::uniform_int_distribution<int> ch('0', 'z');
    std::vector<std::vector<std::string>> table(static_cast<std::size_t>(rows));
    for (auto& row : table)
        for (int f = 0; f < 20; ++f) {
            std::string field(static_cast<std::size_t>(len(rng)), ' ');
            for (auto& c : field) c = static_cast<char>(ch(rng));
            row.push_back(field);
        }
    // Building the text is left to BuildRowList, and all of it happens outside the timed loop.
    return protocol::BuildRowList(table);
}

void BM_ParseRowList(benchmark::State& state) {
    const std::string text = RealisticRowList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Only parsing is timed. list.size() is passed to DoNotOptimize so the parse cannot be
        // dropped.
        protocol::RowList list = protocol::ParseRowList(text);
        benchmark::DoNotOptimize(list.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Real time is used because the round trips spend their time waiting on sockets and the peer
// thread, not on this thread's processor.
BENCHMARK(BM_RawRoundTrip)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_NetRequestRoundTrip)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RoundTripRatio)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FrameEncode)->Arg(1024)->Arg(64 * 1024);
BENCHMARK(BM_FrameDecode)->Arg(1024)->Arg(64 * 1024);
// 1000 and 100000 rows, at 20 fields of 5 to 20 bytes each.
BENCHMARK(BM_ParseRowList)->Arg(1000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed only when the ratio benchmark ran and measured something. A filtered or skipped run
    // leaves g_ratio at 0.
    if (g_ratio > 0)
        std::printf("net_Request round trips per second / raw loop: %.2f (target >= 0.90): %s\n", g_ratio,
                    g_ratio >= 0.90 ? "met" : "NOT met");
    return 0;
}
