#pragma once
// One client connection: the greeting, then frames until the peer leaves, sends something we do not
// accept, or the server stops.
#include <cstdint>
#include <memory>
#include <string>

#include "databasepool.h"
#include "requestrouter.h"

namespace server {

// The largest request body we accept. The biggest request the client sends, the order, has 43 fields of
// at most kMaxFieldBytes each; a longer announcement is refused before anything is allocated for it, so
// that a few peers cannot make the server reserve the protocol's full body size for each connection.
inline constexpr std::uint32_t kMaxRequestBody = 256u * 1024u;

struct ConnectionSettings {
    std::string dbPath;
    // PostgreSQL: the process's connections, which every request takes one of. SQLite: none, each
    // client connection opens the file for itself.
    std::shared_ptr<DatabasePool> pool;
    std::string clientVersion;
    ServiceSettings services;
    int idleSeconds = 1800;
};

class Connection {
  public:
    Connection(int fd, std::string peer, const ConnectionSettings& settings)
        : fd_(fd), peer_(std::move(peer)), settings_(settings) {}

    // Runs to the end of the connection; never throws. Does not close the socket.
    void Serve();

  private:
    void Run();

    int fd_;
    std::string peer_;
    const ConnectionSettings& settings_;
};

// A fresh challenge of printable characters.
std::string NewChallenge();

}  // namespace server
