#pragma once
// The login dialogue: the server's unframed greeting, the challenge digest and the login request.
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

inline constexpr std::size_t kGreetingMax = 99;
inline constexpr std::size_t kGreetingMin = 10;
inline constexpr std::size_t kSessionFieldCount = 28;

struct Greeting {
    std::string challenge;
    std::string serverVersion;
};

// Splits "challenge 0x01 version"; nullopt when there is no 0x01. The version ends at the first NUL.
std::optional<Greeting> ParseGreeting(std::string_view bytes);
std::string BuildGreeting(std::string_view challenge, std::string_view version);

// MD5 of the bytes as 32 lowercase hex digits.
std::string Md5Hex(std::string_view bytes);

// "challenge^loginId#password$challenge&Server.Tessaro^challenge"
std::string LoginDigestText(std::string_view challenge, std::string_view loginId, std::string_view password);
std::string LoginDigest(std::string_view challenge, std::string_view loginId, std::string_view password);

// Body of the login request: branch, login ID, digest, each followed by 0x01.
std::string BuildLoginRequest(std::string_view branch, std::string_view loginId, std::string_view digest);

}  // namespace protocol
