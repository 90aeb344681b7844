#pragma once
// A loopback server that speaks the order server's wire form and answers as a test scripts it: the
// greeting, the login reply and each request's reply, or a hang-up that also stops further connects.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct PeerReply {
    bool hangUp = false;  // close the connection and the listener instead of answering
    char status = 'S';
    std::string text{};
    std::uint8_t type = 0;          // the frame type; 0 answers with the request's own
    std::vector<PeerReply> then{};  // further frames for the same request (a reply in parts)
    bool dropConnection = false;    // close this connection without answering, keep listening
    bool silent = false;            // answer nothing and wait for the next request
};

struct PeerRequest {
    std::uint8_t type = 0;
    std::string body;
};

class ScriptedPeer {
  public:
    using Script = std::function<PeerReply(std::size_t index, const PeerRequest& request)>;

    ScriptedPeer(PeerReply loginReply, Script script, std::string serverVersion = "14031");
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int port() const { return port_; }
    // The frames received after the login, in order.
    std::vector<PeerRequest> Requests() const;
    // The login frames received (one per successful connect attempt that got that far).
    std::vector<PeerRequest> Logins() const;
    int Connections() const { return connections_; }

    // A login reply: status 'S' with 28 fields; field n (1-based) is "F<n>" unless given.
    static PeerReply SessionReply(const std::vector<std::pair<int, std::string>>& fields = {});
    static PeerReply HangUp() { return PeerReply{true, 'S', {}}; }
    static PeerReply DropConnection() {
        PeerReply r;
        r.dropConnection = true;
        return r;
    }
    static PeerReply Silent() {
        PeerReply r;
        r.silent = true;
        return r;
    }
    // A row-list reply text.
    static std::string Rows(const std::vector<std::vector<std::string>>& rows);

  private:
    void Run();
    bool Serve(int fd);
    bool ReadFrame(int fd, PeerRequest& out);
    bool WaitReadable(int fd);

    PeerReply loginReply_;
    Script script_;
    std::string serverVersion_;
    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<PeerRequest> requests_;
    std::vector<PeerRequest> logins_;
    std::thread thread_;
};

}  // namespace testsupport
