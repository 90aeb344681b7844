#pragma once
// Sends each frame of a connection to its service and decides whether the connection goes on.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "database.h"
#include "protocol/services.h"
#include "reply.h"
#include "session.h"

namespace server {

namespace frametype = protocol::frametype;

struct ServiceSettings {
    std::size_t partRows = 500;
    // Seconds since the epoch; tests pass their own clock.
    std::function<std::int64_t()> now;
};

struct ConnectionState {
    std::string challenge;
    std::optional<Session> session;
};

enum class Outcome { Continue, Close };

class RequestRouter {
  public:
    RequestRouter(Database& db, ServiceSettings settings) : db_(db), settings_(std::move(settings)) {}

    static bool KnownType(std::uint8_t type);

    // Answers one frame through the sink. Close after a refused login, a service frame before login or
    // a frame of a type we do not serve. `lastStatus` receives the status of the last frame sent.
    Outcome Handle(ConnectionState& state, std::uint8_t type, std::string_view body, const ReplySink& sink,
                   std::uint8_t& lastStatus);

  private:
    void Serve(Session& session, std::uint8_t type, std::string_view body, const ReplySink& sink);

    Database& db_;
    ServiceSettings settings_;
};

}  // namespace server
