#pragma once
// An HTTP server on loopback for the updater's tests, serving what a test puts under
// "/vsq/_update_quick/".
#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace updater::test {

class TestServer {
  public:
    enum class Mode { Normal, Chunked, Short };

    TestServer();
    ~TestServer();

    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    // path is relative to "/vsq/_update_quick/".
    void Put(const std::string& path, std::string body, Mode mode = Mode::Normal);
    std::vector<std::string> Requests();
    // Paths not put are served from this folder (ending with "/").
    void ServeFolder(std::string folder);

  private:
    struct Item {
        std::string body;
        Mode mode;
    };
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, Item> items_;
    std::string folder_;
    std::vector<std::string> requests_;
};

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }  // ends with "/"

  private:
    std::string path_;
};

// A loopback port on which a connection is refused. The port stays bound (without listening) while the
// object lives, so that no other program on the machine can start listening there meanwhile.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port that accepts connections (the kernel completes them) but never reads or answers.
class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

}  // namespace updater::test
