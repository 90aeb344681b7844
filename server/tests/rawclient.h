#pragma once
// A plain socket speaking the wire protocol with the protocol/ codec, for frames the client library
// would never send.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class RawClient {
  public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // The unframed greeting (one read).
    std::string ReadGreeting();
    bool SendBytes(std::string_view bytes);
    bool SendFrame(std::uint8_t type, std::string_view body);

    struct Frame {
        std::uint8_t type = 0;
        std::uint8_t status = 0;
        std::string body;
    };
    // nullopt when the connection ended (or nothing came within the safety limit) first.
    std::optional<Frame> ReadFrame();
    // True when the server closed the connection (after any frames still on the way).
    bool WaitClosed();

    // Greeting, digest and login frame; the login reply.
    std::optional<Frame> Login(const std::string& branch, const std::string& id, const std::string& password);

  private:
    bool ReadExact(char* out, std::size_t n);
    int fd_ = -1;
};
