/*
 * Parses the options, prepares the database, then starts the order server, the optional update
 * HTTP server and the dispatcher, and blocks until SIGINT or SIGTERM arrives. Shutdown stops the
 * order server and joins its acceptor thread, then stops the HTTP server, then the dispatcher. The
 * exit status is 2 for bad options, 1 for a database or listen failure, and 0 after help or a
 * clean stop.
 */
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "database.h"
#include "databasepool.h"
#include "dispatcher.h"
#include "log.h"
#include "options.h"
#include "orderserver.h"
#include "schema.h"
#include "updatehttpserver.h"

int main(int argc, char** argv) {
    using namespace server;
    std::string error;
    auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "order-server: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }

    // Only the main thread takes the stop signals; every thread started below inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // This must run before any thread is created, so that sigwait below is the only place these
    // signals arrive.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a closed socket then returns an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // No allocation statistics: they would take one process-wide lock for every allocation that any
    // connection makes.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

    auto now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    try {
        // This connection only prepares the schema and data, and it closes at the end of the
        // block; the dispatcher and the server open their own connections.
        Database db(options->db);
        PrepareDatabase(db, now());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "order-server: %s\n", e.what());
        return 1;
    }

    ConnectionSettings settings;
    settings.dbPath = options->db;
    if (IsPostgresUrl(options->db))
        settings.pool = std::make_shared<DatabasePool>(options->db, options->dbConnections);
    settings.clientVersion = options->clientVersion;
    settings.services.partRows = options->partRows;
    settings.services.now = now;
    OrderServer orders(settings);
    if (!orders.Listen(options->listen, options->port, error)) {
        std::fprintf(stderr, "order-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening %s %d\n", options->listen.c_str(), orders.port());
    std::fflush(stdout);

    std::unique_ptr<UpdateHttpServer> http;
    if (!options->updateRoot.empty()) {
        http = std::make_unique<UpdateHttpServer>(options->updateRoot);
        if (!http->Listen(options->listen, options->httpPort, error)) {
            std::fprintf(stderr, "order-server: %s\n", error.c_str());
            return 1;
        }
        std::printf("http %s %d\n", options->listen.c_str(), http->port());
        std::fflush(stdout);
        http->Start();
    }

    Dispatcher dispatcher(options->db, options->dispatchSeconds, now);
    dispatcher.Start();
    std::thread acceptor([&orders] { orders.Run(); });
    LogLine("order-server ready on " + options->listen + ":" + std::to_string(orders.port()) + ", database " +
            DisplayTarget(options->db));

    int signal = 0;
    // Blocks until one of the blocked stop signals is pending; `signal` receives its number for
    // the log.
    sigwait(&stopSignals, &signal);
    LogLine(std::string("stopping on signal ") + std::to_string(signal));
    orders.Stop();
    acceptor.join();
    if (http) http->Stop();
    dispatcher.Stop();
    LogLine("stopped");
    return 0;
}
