#pragma once
// A scripted order server on 127.0.0.1 for the library's tests: it greets every connection, answers the
// login, records every frame it receives and hands the other frames to a handler that may answer or
// misbehave on purpose.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace znet::test {

inline constexpr const char* kChallenge = "A1B2C3D4E5";

class ScriptPeer {
  public:
    struct Frame {
        std::uint8_t type = 0;
        std::uint8_t status = 0;
        std::string body;
        std::string bytes;  // header and body as they arrived
        int connection = 0;
        bool login = false;  // the first frame of its connection
    };

    // One accepted connection, as the handler sees it.
    class Link {
      public:
        explicit Link(int fd, int index) : fd_(fd), index_(index) {}
        bool SendBytes(std::string_view bytes);
        bool SendFrame(std::uint8_t type, std::uint8_t status, std::string_view body);
        // Header announcing `length` (any value), without a body.
        bool SendHeader(std::uint8_t type, std::uint8_t status, std::uint32_t length);
        // Ends the connection once the handler returns.
        void Close() { closed_ = true; }
        bool Closed() const { return closed_; }
        int Index() const { return index_; }

      private:
        int fd_;
        int index_;
        bool closed_ = false;
    };

    using Handler = std::function<void(Link&, const Frame&)>;

    ScriptPeer();
    ~ScriptPeer();
    ScriptPeer(const ScriptPeer&) = delete;
    ScriptPeer& operator=(const ScriptPeer&) = delete;

    int Port() const { return port_; }

    // Set before Start().
    std::string greeting;            // sent raw on every connection; empty = close at once
    std::uint8_t loginStatus = 'S';  // status of the login reply
    std::string loginText;           // text of the login reply
    Handler onRequest;               // every frame after the login; default: 'S' reply echoing the body

    void Start();
    void Stop();
    // Ends the current connection from the server's side, as a server that drops an idle client does;
    // whatever the client still sends is read and counted until it closes.
    void HangUp();

    std::vector<Frame> Frames() const;
    // Frames after the logins.
    std::vector<Frame> Requests() const;
    int Logins() const;
    // Bytes each ended connection delivered in all.
    std::vector<std::size_t> EndedConnections() const;
    // Wait (up to ten seconds) until the condition holds; false when it never did.
    bool WaitFor(const std::function<bool()>& condition) const;

  private:
    void Serve();
    void ServeConnection(int fd, int index);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<int> connFd_{-1};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Frame> frames_;
    std::vector<std::size_t> ended_;
    int logins_ = 0;
};

// The session text the default login reply carries: "F1", "F2", ... "F28" separated by 0x01.
std::string SessionText(int fieldCount = 28);

}  // namespace znet::test
