/*
 * Turns the command-line words into ServerOptions, checking the range of every numeric value. An
 * unknown option, a missing value or a bad value returns nullopt with a text in `error`. An option
 * given twice keeps its last value, and options not given keep the ServerOptions defaults.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "protocol/login.h"

namespace server {
namespace {

// The whole text must be consumed, so "80x" and " 80" fail, and so does "+80", since from_chars
// does not accept a plus sign. Text beyond the range of long long is refused as out of range.
// "65536" parses but is above a high bound of 65535, so the result is false.
bool ParseInt(const std::string& text, long long low, long long high, long long& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size() && out >= low && out <= high;
}

}  // namespace

const char* UsageText() {
    return "usage: order-server [options]\n"
           "  --port N             TCP port of the order protocol (default 7531; 0 picks a free one)\n"
           "  --listen ADDR        IPv4 address to listen on (default 127.0.0.1)\n"
           "  --db FILE|URL        SQLite database file, or PostgreSQL database as\n"
           "                       postgresql://user@host:port/dbname; given the schema and demo data\n"
           "                       when it holds none of ours, brought to this server's schema when\n"
           "                       older (default order-server.db)\n"
           "  --db-connections N   PostgreSQL connections of this process, shared by its requests\n"
           "                       (default 10)\n"
           "  --client-version V   client version announced in the greeting (default 14031)\n"
           "  --part-rows N        history rows per reply frame (default 500)\n"
           "  --dispatch-seconds N seconds between the order states 접수, 배차 and 완료 (default 60);\n"
           "                       a reserved order starts from its reservation time\n"
           "  --update-root DIR    serve DIR read-only over HTTP under /vsq/_update_quick/\n"
           "  --http-port N        port of the update HTTP server (default 8080; 0 picks a free one)\n"
           "  --help               show this text\n"
           "The first line on stdout is \"listening ADDR PORT\"; with --update-root also \"http ADDR "
           "PORT\".\n";
}

std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    ServerOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help does not end the parse: in "--help --bogus", the unknown option still returns an
        // error.
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        static constexpr const char* kWithValue[] = {
            "--port",           "--http-port", "--listen",           "--db",
            "--client-version", "--part-rows", "--dispatch-seconds", "--update-root",
            "--db-connections"};
        if (std::find(std::begin(kWithValue), std::end(kWithValue), a) == std::end(kWithValue)) {
            error = "unknown option " + a;
            return std::nullopt;
        }
        // An option that is the last word has no value left.
        if (i + 1 >= args.size()) {
            error = "missing value for " + a;
            return std::nullopt;
        }
        // The next word is always taken as the value, even if it starts with "--": "--listen --db"
        // sets the listen address to "--db".
        const std::string& v = args[++i];
        long long n = 0;
        if (a == "--port" || a == "--http-port") {
            if (!ParseInt(v, 0, 65535, n)) {
                error = "bad port " + v;
                return std::nullopt;
            }
            (a == "--port" ? o.port : o.httpPort) = static_cast<int>(n);
        } else if (a == "--listen") {
            // The address and the database target are taken as given; this parser does not check
            // them.
            o.listen = v;
        } else if (a == "--db") {
            o.db = v;
        } else if (a == "--client-version") {
            // The greeting holds a 16-byte challenge, 0x01 and the version within 99 bytes.
            if (v.empty() || v.size() > protocol::kGreetingMax - 17 || v.find('\x01') != std::string::npos) {
                error = "bad client version " + v;
                return std::nullopt;
            }
            o.clientVersion = v;
        } else if (a == "--part-rows") {
            if (!ParseInt(v, 1, 1000000, n)) {
                error = "bad part size " + v;
                return std::nullopt;
            }
            o.partRows = static_cast<std::size_t>(n);
        } else if (a == "--dispatch-seconds") {
            // The range runs from 1 second to 365 days, which is 31,536,000 seconds.
            if (!ParseInt(v, 1, 86400 * 365, n)) {
                error = "bad dispatch seconds " + v;
                return std::nullopt;
            }
            o.dispatchSeconds = n;
        } else if (a == "--db-connections") {
            // Applies only to a PostgreSQL target, where it sizes the shared pool.
            if (!ParseInt(v, 1, 1000, n)) {
                error = "bad connection count " + v;
                return std::nullopt;
            }
            o.dbConnections = static_cast<std::size_t>(n);
        } else if (a == "--update-root") {
            o.updateRoot = v;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace server
