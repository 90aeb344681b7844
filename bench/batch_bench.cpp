// 일괄 접수 of 1,000 rows against the reference server: the check of the file (its place searches
// included) and the sending of the ready rows through the real BatchImport, each beside a bare loop of
// the same requests over the library on a connection of its own, in the same run; and the client's own
// time per row (what the client spends beyond the requests). Each client run is compared with the bare
// loop run next to it, and the middle of those ratios counts.
#include <sched.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "batch/batchimport.h"
#include "batch/csvsheet.h"
#include "core/basicdata.h"
#include "core/messageboxes.h"
#include "core/serverconnection.h"
#include "core/sessionfields.h"
#include "database.h"
#include "order/orderform.h"
#include "order/poisearch.h"
#include "platform/cp949.h"
#include "protocol/services.h"
#include "schema.h"
#include "serverprocess.h"
#include "statement.h"

namespace {

constexpr int kRows = 1000;
constexpr double kTargetRatio = 0.9;
constexpr int kCheckRounds = 21;

class SilentBoxes final : public core::MessageBoxes {
  public:
    core::BoxAnswer Show(const QString& text, core::BoxIcon, core::BoxButtons buttons) override {
        std::fprintf(stderr, "box: %s\n", text.toStdString().c_str());
        return buttons == core::BoxButtons::YesNo ? core::BoxAnswer::Yes : core::BoxAnswer::Ok;
    }
};

bool LogIn(NetHandle handle, SessionRecord& session) {
    LoginInfo login{};
    std::snprintf(login.version, sizeof login.version, "%s", NET_CLIENT_VERSION);
    std::snprintf(login.loginId, sizeof login.loginId, "demo");
    std::snprintf(login.password, sizeof login.password, "demo1234");
    std::snprintf(session.fields[1], sizeof session.fields[1], "1000");
    return net_Connect(handle, &login, &session, nullptr) != 0;
}

// The bare loop: each request once, one after the other, over a connection of its own.
double BareLoop(NetHandle handle, std::uint16_t code, const std::vector<std::string>& requests,
                int& failures) {
    failures = 0;
    QElapsedTimer clock;
    clock.start();
    for (const std::string& text : requests) {
        NetPacket request{};
        NetPacket_SetCode(&request, code);
        request.timeoutMs = 180000;
        request.length = static_cast<std::int32_t>(text.size());
        request.data = const_cast<char*>(text.data());
        NetPacket reply{};
        NetPacket_SetCode(&reply, protocol::packet::kReply);
        reply.timeoutMs = 180000;
        if (!net_Request(handle, &request, &reply) || reply.flag != 'S') ++failures;
        std::free(reply.data);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Puts every thread of the process on the given processors; threads it starts later inherit them.
bool PlaceProcess(pid_t pid, const cpu_set_t& cpus) {
    std::error_code ec;
    bool placed = true;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        placed = ::sched_setaffinity(std::stoi(task.path().filename().string()), sizeof cpus, &cpus) == 0 &&
                 placed;
    return placed && !ec;
}

// The client's threads on one processor, the server's on the others. Where a thread runs decides how fast
// it is woken when the server's disk write ends (on a virtual machine by as much as a third), and the
// scheduler puts a new thread elsewhere than the main one; placed like this, the bare loop and the
// client's run meet the same conditions.
void SeparateClientFromServer(pid_t server) {
    cpu_set_t all;
    if (::sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2) return;
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) last = cpu;
    cpu_set_t client, others = all;
    CPU_ZERO(&client);
    CPU_SET(last, &client);
    CPU_CLR(last, &others);
    if (PlaceProcess(::getpid(), client) && PlaceProcess(server, others))
        std::printf("the client's threads on processor %d, the server's on the %d other(s)\n", last,
                    CPU_COUNT(&others));
}

// The processor time the calling thread has used, in seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Middle(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs the event loop as the window does (sleeping between events) until every row has its state.
bool WaitChecked(batch::BatchImport& import) {
    QEventLoop loop;
    QObject::connect(&import, &batch::BatchImport::phaseChanged, &loop, [&] {
        if (import.phase() == batch::BatchImport::Phase::Checked) loop.quit();
    });
    QTimer::singleShot(600000, &loop, [&] { loop.exit(1); });
    if (import.phase() != batch::BatchImport::Phase::Checked && loop.exec() != 0) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const auto work = std::filesystem::temp_directory_path() / ("batch-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);

    // The demo data, and the places a clerk's file would name: every place's display name, in turn.
    const std::string db = (work / "orders.db").string();
    std::vector<std::string> names;
    {
        server::Database database(db);
        server::PrepareDatabase(database, std::time(nullptr));
        server::Statement st(database, "SELECT DISTINCT display FROM places ORDER BY poi_id");
        while (st.Step()) names.push_back(st.Text(0));
    }
    ServerProcess server;
    // The server's dispatcher moves orders on once a second, at moments that would fall on one side or the
    // other of a comparison: here it waits an hour.
    if (names.empty() || !server.Start(ORDER_SERVER_BIN, db, {"--dispatch-seconds", "3600"})) {
        std::fprintf(stderr, "the reference server did not start\n");
        return 1;
    }
    SeparateClientFromServer(server.pid());
    std::ofstream("Trovanex.ini", std::ios::trunc)
        << "[CONNECT]\r\nIP=127.0.0.1\r\nPORT=" << server.port() << "\r\n";

    SilentBoxes boxes;
    core::ServerConnection connection(boxes);
    LoginInfo login{};
    SessionRecord session{};
    std::snprintf(login.version, sizeof login.version, "%s", NET_CLIENT_VERSION);
    std::snprintf(login.loginId, sizeof login.loginId, "demo");
    std::snprintf(login.password, sizeof login.password, "demo1234");
    std::snprintf(session.fields[1], sizeof session.fields[1], "1000");
    core::BasicData tables;
    if (!connection.Connect(login, session) ||
        !tables.Load(connection,
                     std::string(core::SessionField(session, core::session_field::kAccountKey)))) {
        std::fprintf(stderr, "login or code tables failed\n");
        return 1;
    }

    NetHandle bare = net_Init(0);
    SessionRecord bareSession{};
    if (!LogIn(bare, bareSession)) {
        std::fprintf(stderr, "bare loop: login failed\n");
        return 1;
    }

    const std::string vehicle = platform::Cp949ToUtf8(tables.VehicleTypeTable()[0].name);
    const std::string payment = platform::Cp949ToUtf8(tables.PaymentTypeTable()[0].name);
    std::string csv =
        batch::CsvLine({"도착지", "도착지회사명", "차량종류", "지불유형", "물품명", "전달사항"});
    for (int i = 0; i < kRows; ++i)
        csv += batch::CsvLine({names[static_cast<std::size_t>(i) % names.size()], "벤치상사", vehicle,
                               payment, "서류 " + std::to_string(i + 1), "일괄 접수 벤치마크"});
    const std::string file = (work / "orders.csv").string();
    std::ofstream(file, std::ios::binary) << batch::Encode(csv, batch::SheetEncoding::Cp949);

    // The check: reading, every row's names and the place searches, until every row has its state; beside
    // the same searches in a bare loop. A round of each first, not counted (the server's caches warm up),
    // then rounds in pairs, who goes first taking turns; the server's pace drifts from one moment to the
    // next, so each pair is compared on its own and the middle ratio counts.
    std::unique_ptr<batch::BatchImport> import;
    // The window's own work (reading, checking, taking the answers) is the UI thread's processor time.
    double checkWork = 0, sendWork = 0;
    auto check = [&] {
        import = std::make_unique<batch::BatchImport>(connection, session, tables);
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = ThreadSeconds();
        if (!import->Open(file) || !WaitChecked(*import)) {
            std::fprintf(stderr, "the check did not finish: %s\n", import->error().c_str());
            std::exit(1);
        }
        checkWork += ThreadSeconds() - cpuBefore;
        return static_cast<double>(clock.nsecsElapsed()) / 1e9;
    };
    check();
    std::vector<std::string> searches;
    std::set<std::string> seen;
    for (const auto& row : import->rows())
        if (order::LongEnoughToSearch(row.destination.text) && seen.insert(row.destination.text).second)
            searches.push_back(order::PoiRequest(row.destination.text));
    int failures = 0;
    BareLoop(bare, protocol::packet::kPlaceSearch, searches, failures);
    std::vector<double> checkTimes, bareCheckTimes, checkRatios;
    for (int round = 0; round < kCheckRounds; ++round) {
        double client = 0, bareTime = 0;
        if (round % 2 == 0) client = check();
        bareTime = BareLoop(bare, protocol::packet::kPlaceSearch, searches, failures);
        if (round % 2 == 1) client = check();
        checkTimes.push_back(client);
        bareCheckTimes.push_back(bareTime);
        checkRatios.push_back(bareTime / client);
    }
    const double preview = Middle(checkTimes), bareSearches = Middle(bareCheckTimes);
    const std::size_t ready = import->SendableCount();
    std::printf("check: %d rows, %zu place searches, %zu ready, %zu to choose, %zu not found, %zu errors\n",
                kRows, searches.size(), ready, import->Count(batch::RowState::Choose),
                import->Count(batch::RowState::NotFound), import->Count(batch::RowState::Error));
    std::printf("  client %.3f s; bare loop of the same searches %.3f s (middle of %d rounds)\n", preview,
                bareSearches, kCheckRounds);

    // The sending of the ready rows, one at a time, beside the same order requests in a bare loop: in ten
    // slices, who goes first taking turns (the server moves the orders already placed on in the
    // background, so whoever went second would meet a busier server), each pair compared on its own.
    std::vector<std::size_t> sendable;
    for (std::size_t i = 0; i < import->rows().size(); ++i)
        if (import->rows()[i].Sendable()) sendable.push_back(i);
    constexpr std::size_t kSlices = 10;
    double sending = 0, bareOrders = 0;
    std::vector<double> sendRatios;
    for (std::size_t slice = 0; slice < kSlices; ++slice) {
        const std::size_t from = sendable.size() * slice / kSlices,
                          to = sendable.size() * (slice + 1) / kSlices;
        std::vector<std::string> orders;
        for (std::size_t k = 0; k < sendable.size(); ++k) {
            const bool in = k >= from && k < to;
            import->SetExcluded(sendable[k], !in);
            if (in) orders.push_back(order::OrderRequest(import->rows()[sendable[k]].form, session, tables));
        }
        double clientTime = 0;
        auto client = [&] {
            QElapsedTimer clock;
            clock.start();
            const double cpuBefore = ThreadSeconds();
            if (!import->StartSending() || !WaitChecked(*import)) {
                std::fprintf(stderr, "the sending did not finish\n");
                std::exit(1);
            }
            sendWork += ThreadSeconds() - cpuBefore;
            clientTime = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        };
        if (slice % 2 == 0) client();
        const double bareTime = BareLoop(bare, protocol::packet::kOrder, orders, failures);
        if (failures) std::fprintf(stderr, "bare loop: %d orders refused\n", failures);
        if (slice % 2 == 1) client();
        sending += clientTime;
        bareOrders += bareTime;
        sendRatios.push_back(bareTime / clientTime);
    }
    const std::size_t accepted = import->Count(batch::RowState::Accepted);
    std::printf("send: %zu orders, %zu accepted, %zu refused\n", sendable.size(), accepted,
                import->Count(batch::RowState::Refused));
    std::printf("  client %.3f s; bare loop of the same orders %.3f s (in all)\n", sending, bareOrders);

    const double previewRatio = Middle(checkRatios);
    const double sendRatio = Middle(sendRatios);
    const double perOrder = static_cast<double>(std::max<std::size_t>(sendable.size(), 1));
    std::printf(
        "client's own time per row: beyond the bare loop check %.1f us, send %.1f us; the window's processor "
        "time check %.1f us, send %.1f us\n",
        std::max(0.0, preview - bareSearches) / kRows * 1e6,
        std::max(0.0, sending - bareOrders) / perOrder * 1e6, checkWork / (kCheckRounds + 1) / kRows * 1e6,
        sendWork / perOrder * 1e6);
    std::printf(
        "batch check of %d rows with place searches: %.0f rows/s, %.2fx the bare loop (target >= %.1fx): "
        "%s\n",
        kRows, kRows / preview, previewRatio, kTargetRatio, previewRatio >= kTargetRatio ? "met" : "MISSED");
    std::printf("batch sending of %zu orders: %.0f rows/s, %.2fx the bare loop (target >= %.1fx): %s\n",
                sendable.size(), perOrder / sending, sendRatio, kTargetRatio,
                sendRatio >= kTargetRatio && accepted == sendable.size() ? "met" : "MISSED");

    import.reset();
    net_Free(bare);
    connection.Close();
    server.Stop(SIGTERM);
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(work, ec);
    return 0;
}
