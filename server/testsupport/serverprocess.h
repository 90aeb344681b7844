#pragma once
// A real order-server process on ephemeral ports, for tests and benchmarks.
#include <sys/types.h>

#include <string>
#include <vector>

class ServerProcess {
  public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts `binary --port 0 --db dbPath extraArgs...` and reads the port lines it prints. Its stderr
    // goes to `logPath` (appended) or is dropped when empty. False when it did not come up.
    bool Start(const std::string& binary, const std::string& dbPath,
               const std::vector<std::string>& extraArgs = {}, const std::string& logPath = {});
    int port() const { return port_; }
    int httpPort() const { return httpPort_; }
    pid_t pid() const { return pid_; }

    // Sends the signal and waits for the process; returns its wait status.
    int Stop(int signal);

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    int httpPort_ = 0;
};
