#pragma once
// Read-only HTTP serving of the update folder for the updater, under "/vsq/_update_quick/".
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace server {

inline constexpr const char* kUpdatePrefix = "/vsq/_update_quick/";
// Files are read from disk and sent in pieces of this size.
inline constexpr std::size_t kChunkBytes = 64 * 1024;

// The file under root that a (URL-decoded) relative request path names, or nullopt when the path is
// empty, absolute, holds a backslash, a NUL or a ".." segment, or leads outside root by a link.
std::optional<std::filesystem::path> ResolveUpdatePath(const std::filesystem::path& root,
                                                       std::string_view relative);

class UpdateHttpServer {
  public:
    explicit UpdateHttpServer(std::filesystem::path root);
    ~UpdateHttpServer();
    UpdateHttpServer(const UpdateHttpServer&) = delete;
    UpdateHttpServer& operator=(const UpdateHttpServer&) = delete;

    // Port 0 picks a free one.
    bool Listen(const std::string& address, int port, std::string& error);
    int port() const { return port_; }
    void Start();
    void Stop();

  private:
    std::filesystem::path root_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    std::atomic<bool> listening_{false};
    int port_ = 0;
};

}  // namespace server
