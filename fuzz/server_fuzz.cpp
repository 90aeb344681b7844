// The order server's request dispatch on an in-memory demo database, without sockets: the first byte
// picks the frame type, the rest is the body; a logged-in connection and a fresh one take every input.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "database.h"
#include "demodata.h"
#include "protocol/login.h"
#include "protocol/services.h"
#include "requestrouter.h"
#include "schema.h"

namespace {

struct Server {
    std::unique_ptr<server::Database> db;
    std::unique_ptr<server::RequestRouter> router;
    server::ConnectionState loggedIn;

    Server() {
        const std::int64_t now = std::time(nullptr);
        db = std::make_unique<server::Database>(":memory:");
        server::PrepareDatabase(*db, now);
        server::ServiceSettings settings;
        settings.partRows = 7;
        settings.now = [now] { return now; };
        router = std::make_unique<server::RequestRouter>(*db, settings);
        loggedIn.challenge = "A1B2C3D4E5F6G7H8";
        const auto& login = server::kDemoLogin;
        std::uint8_t last = 0;
        router->Handle(
            loggedIn, server::frametype::kLogin,
            protocol::BuildLoginRequest(
                login.branch, login.loginId,
                protocol::LoginDigest(loggedIn.challenge, login.loginId, login.password)),
            [](const server::Reply&) { return true; }, last);
        if (!loggedIn.session) __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Server s;
    if (size == 0) return 0;
    static const std::uint8_t kTypes[] = {server::frametype::kLogin,   server::frametype::kBasicData,
                                          server::frametype::kBanks,   server::frametype::kPlaceSearch,
                                          server::frametype::kAccount, server::frametype::kClients,
                                          server::frametype::kFee,     server::frametype::kOrder,
                                          server::frametype::kHistory, 99};
    const std::uint8_t type = kTypes[data[0] % sizeof kTypes];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    auto sink = [](const server::Reply& r) {
        if (r.status != 'S' && r.status != 'X' && r.status != 'M') __builtin_trap();
        return true;
    };
    std::uint8_t last = 0;
    // The account update would change the demo user's password for every later input: keep it for the
    // fresh connection only.
    if (type != server::frametype::kAccount) {
        server::ConnectionState state = s.loggedIn;
        s.router->Handle(state, type, body, sink, last);
    }
    server::ConnectionState fresh;
    fresh.challenge = "A1B2C3D4E5F6G7H8";
    s.router->Handle(fresh, type, body, sink, last);
    return 0;
}
