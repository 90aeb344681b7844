#pragma once
// The listening socket and one thread per connection.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "connection.h"

namespace server {

class OrderServer {
  public:
    explicit OrderServer(ConnectionSettings settings) : settings_(std::move(settings)) {}
    ~OrderServer();
    OrderServer(const OrderServer&) = delete;
    OrderServer& operator=(const OrderServer&) = delete;

    // Binds and listens; port 0 picks a free one. False with `error` set when that fails.
    bool Listen(const std::string& address, int port, std::string& error);
    int port() const { return port_; }

    // Accepts until Stop(); then ends every connection and waits for their threads.
    void Run();
    // May be called from any thread.
    void Stop();

  private:
    struct Worker {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void ReapFinished();

    ConnectionSettings settings_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::list<std::unique_ptr<Worker>> workers_;
};

}  // namespace server
