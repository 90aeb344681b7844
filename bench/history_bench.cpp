// One history of a million rows in parts of 10,000, from the click on "조 회" to the populated, sorted
// list of the real history tab, beside a raw socket reading and parsing the same bytes in the same run;
// and how long the UI thread was ever kept from its events while the parts came in. The history comes
// newest first, as the reference server sends it (the target), and once more in no order at all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "benchwire.h"
#include "core/appcontext.h"
#include "core/serverconnection.h"
#include "history/historytab.h"
#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/frame.h"
#include "protocol/login.h"
#include "protocol/rowlist.h"
#include "protocol/services.h"

namespace {

// 1,000,000 rows in parts of 10,000 make 100 framed parts.
constexpr int kRows = 1000000;
constexpr int kPartRows = 10000;
using Clock = std::chrono::steady_clock;

// Wall time in seconds from since to now, on the steady clock so clock changes do not skew it.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

using benchwire::Frame;
using benchwire::ReadExact;
using benchwire::WriteAll;

// The parts of the history as the server sends them, framed: newest first, as the reference server
// sends a history, or in no order at all (every row then has to be sorted by the client).
std::vector<std::string> MakeParts(bool newestFirst) {
    // The fixed seed and an unchanged order of rng calls give both calls the same dates and the
    // same other fields, so the two histories differ only in the order of their dates.
    std::mt19937 rng(7);
    auto pick = [&](std::initializer_list<const char*> pool) {
        // Draws one UTF-8 literal from the pool (rng() % pool size) and converts it to CP949, the
        // encoding the rows travel in.
        return platform::Cp949(*(pool.begin() + rng() % pool.size()));
    };
    std::vector<std::string> dates(kRows);
    for (auto& date : dates) {
        char text[32];
        // Fixed-width fields make text order equal time order, for example "2026-03-05 07:09:02";
        // days stop at 28 so every month's date is valid.
        std::snprintf(text, sizeof text, "2026-%02d-%02d %02d:%02d:%02d", int(1 + rng() % 12),
                      int(1 + rng() % 28), int(rng() % 24), int(rng() % 60), int(rng() % 60));
        date = text;
    }
    // Descending text order puts the newest date first; without it the dates stay in the order
    // they were drawn.
    if (newestFirst) std::sort(dates.begin(), dates.end(), std::greater<>());
    std::vector<std::string> parts;
    for (int p = 0; p < kRows / kPartRows; ++p) {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < kPartRows; ++i) {
            const std::string& date = dates[static_cast<std::size_t>(p * kPartRows + i)];
            // The fee is 5000 plus a multiple of 500 up to 79 steps, so 5000 to 44500; a cash row
            // puts it in the cash field and 0 under card, any other row the reverse.
            const std::string fee = std::to_string(5000 + rng() % 80 * 500);
            const bool cash = rng() % 2;
            // Each row carries 18 fields, the last always empty.
            rows.push_back(
                {date, pick({"접수", "배차", "완료"}), pick({"현금", "카드", "신용"}),
                 pick({"김민준", "이서연", "박지호", "최수아"}), pick({"퀵상사", "역삼물류", "한빛상회"}),
                 pick({"역삼동", "강남역", "삼성동", "선릉역", "교대역"}),
                 platform::Cp949("서울특별시 강남구 역삼동 ") + std::to_string(rng() % 900),
                 pick({"미래전자", "푸른약국", "대한인쇄"}), pick({"여의도동", "광화문", "합정역", "목동"}),
                 platform::Cp949("서울특별시 영등포구 여의도동 ") + std::to_string(rng() % 900), fee,
                 cash ? fee : "0", cash ? "0" : fee, std::to_string(1000 + rng() % 9000),
                 pick({"홍길동", "임꺽정", "장보고"}), "010-1234-5678", pick({"", "파손 주의", "오전 수령"}),
                 ""});
        }
        // Parts are numbered from 1; only the 100th is marked "E", every earlier one "C".
        const bool last = p + 1 == kRows / kPartRows;
        parts.push_back(Frame(protocol::frametype::kHistory, 'S',
                              protocol::BuildHistoryPart(static_cast<std::size_t>(p + 1), last ? "E" : "C",
                                                         protocol::BuildRowList(rows))));
    }
    return parts;
}

// Greets, logs anybody in, and answers every history request with all the parts.
class PartsPeer {
  public:
    // parts_ is a reference, so the vector must outlive the peer; in main the parts are declared
    // before the peer for that reason.
    explicit PartsPeer(const std::vector<std::string>& parts) : parts_(parts) {
        // sin_port is left 0, so bind takes any free port and getsockname reads it back; any
        // failure aborts, since the benchmark cannot run without its peer.
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_, 8) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            std::abort();
        port_ = ntohs(sa.sin_port);
        // Each accepted connection gets its own detached thread; accept4 fails once the destructor
        // shuts the listening socket down, and the loop returns.
        thread_ = std::thread([this] {
            for (;;) {
                const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) return;
                std::thread(&PartsPeer::Serve, this, fd).detach();
            }
        });
    }
    // shutdown wakes the blocked accept4 so that join can return before the socket is closed.
    ~PartsPeer() {
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }

  private:
    void Serve(int fd) {
        // TCP_NODELAY sends each small frame at once instead of holding it back for more data.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const std::string greeting = protocol::BuildGreeting("A1B2C3D4E5", NET_CLIENT_VERSION);
        WriteAll(fd, greeting.data(), greeting.size());
        // The session reply is 28 fields each ended by \x01: field 2 is "1000", every other one
        // "F" and its number, so it starts "F1\x011000\x01F3\x01".
        std::string session;
        for (int i = 1; i <= 28; ++i) {
            if (i == 2) {
                session += "1000";
            } else {
                session += 'F';
                session += std::to_string(i);
            }
            session += '\x01';
        }
        // The first frame of a connection counts as the login whatever its type, and is answered
        // with a type 1, status 'S' frame carrying the session.
        bool login = true;
        for (;;) {
            std::uint8_t head[8];
            protocol::FrameHeader h;
            if (!ReadExact(fd, reinterpret_cast<char*>(head), 8) ||
                protocol::DecodeHeader(head, h) != protocol::HeaderResult::Ok)
                break;
            // The whole body is read even when it is ignored, so the next read starts on a frame
            // header.
            std::string body(h.length, '\0');
            if (!ReadExact(fd, body.data(), body.size())) break;
            if (login) {
                login = false;
                const std::string reply = Frame(1, 'S', session);
                if (!WriteAll(fd, reply.data(), reply.size())) break;
                continue;
            }
            // Frames other than history requests get no reply at all.
            if (h.type != protocol::frametype::kHistory) continue;
            // Every history request is answered with all 100 parts back to back, so a connection
            // can ask for the same history again.
            for (const auto& part : parts_)
                if (!WriteAll(fd, part.data(), part.size())) break;
        }
        ::close(fd);
    }

    const std::vector<std::string>& parts_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The baseline: the request on a plain socket, every part read and parsed.
double RawTransferAndParse(int port, std::size_t& rows) {
    // The baseline dials the same peer on a socket of its own and needs no client library.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) std::abort();
    // The greeting is read and discarded unchecked.
    char greeting[100];
    ::recv(fd, greeting, sizeof greeting, 0);
    // A login body of three \x01-ended fields; the peer answers any first frame, and its reply is
    // read and dropped.
    const std::string login = Frame(1, 0,
                                    "1000\x01"
                                    "bench\x01"
                                    "digest\x01");
    WriteAll(fd, login.data(), login.size());
    std::uint8_t head[8];
    protocol::FrameHeader h;
    ReadExact(fd, reinterpret_cast<char*>(head), 8);
    protocol::DecodeHeader(head, h);
    std::string body(h.length, '\0');
    ReadExact(fd, body.data(), body.size());

    // The clock starts after the login, so only the request, the transfer and the parsing are
    // timed.
    const auto t0 = Clock::now();
    const std::string request = Frame(protocol::frametype::kHistory, 1,
                                      "K\x01"
                                      "1000\x01"
                                      "C\x01"
                                      "260101\x01"
                                      "261231\x01");
    WriteAll(fd, request.data(), request.size());
    rows = 0;
    for (;;) {
        ReadExact(fd, reinterpret_cast<char*>(head), 8);
        protocol::DecodeHeader(head, h);
        // The body buffer is reused, resized to each part's length.
        body.resize(h.length);
        ReadExact(fd, body.data(), body.size());
        const auto part = protocol::SplitHistoryPart(body);
        // rows ends as the sum of the parsed rows of every part, 1,000,000 when all arrive.
        rows += protocol::ParseRowList(part.rowList).size();
        // The loop ends only on the part the protocol calls the last, the one the peer marks "E".
        if (protocol::IsLastHistoryPart(h.status, body)) break;
    }
    const double seconds = Seconds(t0);
    ::close(fd);
    return seconds;
}

// Answers every message box Ok without showing or printing it, so nothing waits on a click.
class NoBoxes final : public core::MessageBoxes {
  public:
    core::BoxAnswer Show(const QString&, core::BoxIcon, core::BoxButtons) override {
        return core::BoxAnswer::Ok;
    }
};

struct Figures {
    // full and raw start at 1e9 so that the first run's time always replaces them under std::min;
    // worstGapMs starts at 0 for std::max.
    double full = 1e9, raw = 1e9, worstGapMs = 0;
    std::size_t shown = 0, rawRows = 0, bytes = 0, parts = 0;
};

// What the search box is given, as a clerk types it: a rider's name (a third of the rows), an address
// number (a few), a memo, a text in no row, digits found in every row, and back to every row.
struct Needle {
    // The text given to the search box, as UTF-8.
    const char* typed;
    // A label for the printed line only.
    const char* what;
};
// The empty needle comes last, so the tab is left with no filter.
constexpr Needle kNeedles[] = {{"홍길동", "rider name"},  {"여의도동 12", "address"}, {"파손", "memo"},
                               {"없는 거래처", "no row"}, {"5678", "every row"},      {"", "cleared"}};

// The longest time one search of the box took on the tab's list, from the text to the shown rows and
// their counters (the pause before a search starts is the user's, not the list's).
double FilterWorstMs(history::HistoryTab& tab, const char* order) {
    // Each needle keeps the best of three runs, and the result is the worst of those bests, one
    // slow text being enough to miss the target.
    double worst = 0;
    for (const Needle& n : kNeedles) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            // From another text each time, so that every run filters afresh.
            tab.filter().Type(QStringLiteral("\x01"));
            tab.filter().ApplyNow();
            const auto t0 = Clock::now();
            tab.filter().Type(QString::fromUtf8(n.typed));
            tab.filter().ApplyNow();
            best = std::min(best, Seconds(t0) * 1000);
        }
        // The shown count printed is the one left by the third run of that needle.
        std::printf("search box %s, \"%s\" (%s): %zu rows shown in %.1f ms\n", order, n.typed, n.what,
                    tab.list().shownCount(), best);
        worst = std::max(worst, best);
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the benchmark run without a display unless the environment
    // already chooses a platform.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    std::printf("building %d history rows in parts of %d...\n", kRows, kPartRows);
    // A working directory per process id keeps concurrent runs from sharing the settings file.
    const auto work =
        std::filesystem::temp_directory_path() / ("history-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);

    // Index 0 holds the newest-first history, index 1 the one in no order, matching the orders
    // captions.
    Figures results[2];
    double filterWorstMs[2] = {0, 0};
    const char* const orders[2] = {"newest first, as the reference server sends it", "in no order"};
    for (int order = 0; order < 2; ++order) {
        const auto parts = MakeParts(order == 0);
        Figures& f = results[order];
        f.parts = parts.size();
        for (const auto& p : parts) f.bytes += p.size();
        // The peer lives for one iteration; the settings file written next gives its port to the
        // client connection.
        PartsPeer peer(parts);
        std::ofstream("Trovanex.ini", std::ios::trunc)
            << "[CONNECT]\r\nIP=127.0.0.1\r\nPORT=" << peer.port() << "\r\n";

        NoBoxes boxes;
        core::ServerConnection server(boxes);
        LoginInfo login{};
        std::snprintf(login.version, sizeof login.version, "%s", NET_CLIENT_VERSION);
        std::snprintf(login.loginId, sizeof login.loginId, "bench");
        std::snprintf(login.password, sizeof login.password, "bench");
        SessionRecord session{};
        std::snprintf(session.fields[1], sizeof session.fields[1], "1000");
        if (!server.Connect(login, session)) {
            std::fprintf(stderr, "login failed\n");
            return 1;
        }
        core::BasicData tables;
        const core::AppFonts fonts = core::MakeAppFonts();
        // The working directory is passed with a trailing slash.
        core::AppContext context{login, session, tables, boxes, server, fonts, work.string() + "/"};

        std::printf("\nhistory %s:\n", orders[order]);
        // Three runs of each kind; the times kept are the fastest.
        for (int run = 0; run < 3; ++run) {
            // The raw baseline runs on its own connection to the same peer before each tab run, so
            // both meet the peer in the same state.
            f.raw = std::min(f.raw, RawTransferAndParse(peer.port(), f.rawRows));

            // A new tab each run, so no run starts with the rows of the one before.
            history::HistoryTab tab(context, nullptr);
            tab.resize(840, 500);
            tab.show();
            // Lets the tab show itself before the clock starts.
            QApplication::processEvents();
            // The UI thread's longest stretch without handling its events while parts arrive.
            QElapsedTimer sinceTick;
            double gapMs = 0;
            bool arriving = true;
            // A 2 ms timer: while parts arrive, the longest interval between its timeouts is the
            // longest the UI thread was kept from its events; if handling one part blocks for 30
            // ms, that tick comes about 30 ms late and gapMs becomes about 30.
            QTimer tick;
            tick.setInterval(2);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                if (arriving) gapMs = std::max(gapMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
                sinceTick.restart();
            });
            Clock::time_point lastPart;
            // Once the search signals aboutToReplace, arrival is over: later gaps no longer count,
            // and lastPart marks where sorting and showing begin.
            QObject::connect(&tab.search(), &history::HistorySearch::aboutToReplace, [&] {
                arriving = false;
                lastPart = Clock::now();
            });
            tick.start();
            sinceTick.start();
            const auto t0 = Clock::now();
            tab.SearchPeriod();
            while (tab.search().Running()) QApplication::processEvents(QEventLoop::AllEvents, 5);
            f.full = std::min(f.full, Seconds(t0));
            // Splits the run into the time until the last part and the time from there to the
            // sorted, shown list.
            std::printf("run %d: parts in after %.3f s, list sorted and shown %.3f s later\n", run + 1,
                        std::chrono::duration<double>(lastPart - t0).count(), Seconds(lastPart));
            f.worstGapMs = std::max(f.worstGapMs, gapMs);
            f.shown = tab.list().shownCount();
            // The search box is measured once per order, on the first run's tab.
            if (run == 0) filterWorstMs[order] = FilterWorstMs(tab, orders[order]);
        }
    }
    // Leaves the working directory before removing it.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(work);

    for (int order = 0; order < 2; ++order) {
        const Figures& f = results[order];
        std::printf("\n%s: %zu rows in %zu parts, %.1f MB on the wire (list shows %zu, raw parse %zu)\n",
                    orders[order], f.shown, f.parts, f.bytes / 1e6, f.shown, f.rawRows);
    }
    const Figures& served = results[0];
    const Figures& unordered = results[1];
    // The target compares only the newest-first history: click-to-list time over raw time, so 1.2
    // s against 0.8 s gives 1.50x, which meets the 2x target.
    const double ratio = served.full / served.raw;
    std::printf("click to sorted list: %.3f s; raw transfer + parse: %.3f s; %.2fx (target <= 2x): %s\n",
                served.full, served.raw, ratio, ratio <= 2 ? "met" : "NOT met");
    std::printf("the same with every row to be sorted (rows in no order): %.3f s; raw %.3f s; %.2fx\n",
                unordered.full, unordered.raw, unordered.full / unordered.raw);
    // The stall target takes the worse of the two orders.
    const double worstGapMs = std::max(served.worstGapMs, unordered.worstGapMs);
    std::printf("longest UI stall while parts arrive: %.1f ms (target <= 50 ms): %s\n", worstGapMs,
                worstGapMs <= 50 ? "met" : "NOT met");
    const double filterMs = std::max(filterWorstMs[0], filterWorstMs[1]);
    std::printf("history search box on %d rows, slowest text: %.1f ms (target < 100 ms): %s\n", kRows,
                filterMs, filterMs < 100 ? "met" : "NOT met");
    // The exit code depends only on both lists showing all 1,000,000 rows; the timing targets are
    // printed and do not change it.
    const bool whole =
        served.shown == static_cast<std::size_t>(kRows) && unordered.shown == static_cast<std::size_t>(kRows);
    return whole ? 0 : 1;
}
