/*
 * Builds and parses the texts of the login exchange: the greeting of challenge and version, the
 * MD5 digest of a text made from the challenge, login ID and password, and the login request that
 * carries the digest. LoginDigest chains LoginDigestText into Md5Hex.
 */
#include "protocol/login.h"

#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>

#include "protocol/fields.h"

namespace protocol {

std::optional<Greeting> ParseGreeting(std::string_view bytes) {
    std::size_t nul = bytes.find('\0');
    // Everything from the first NUL on is dropped before the separator is searched, so
    // "ab\x01v1\0xx" gives "ab" and "v1", and a 0x01 that comes only after a NUL is not found.
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    std::size_t sep = bytes.find(kFieldSep);
    if (sep == std::string_view::npos) return std::nullopt;
    // Only the first 0x01 splits; any later ones stay in the version.
    return Greeting{std::string(bytes.substr(0, sep)), std::string(bytes.substr(sep + 1))};
}

std::string BuildGreeting(std::string_view challenge, std::string_view version) {
    std::string out(challenge);
    out.push_back(kFieldSep);
    out.append(version);
    return out;
}

std::string Md5Hex(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A failure of the one-shot digest throws instead of returning an empty string.
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 digest failed");
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    // MD5 gives 16 bytes, so the result has 32 characters, each byte written high nibble first.
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}

std::string LoginDigestText(std::string_view challenge, std::string_view loginId, std::string_view password) {
    std::string t;
    t.reserve(challenge.size() * 3 + loginId.size() + password.size() + 24);
    // The challenge appears three times, which the factor of 3 in the reserve accounts for.
    t.append(challenge).append("^").append(loginId).append("#").append(password).append("$");
    t.append(challenge).append("&Server.Tessaro^").append(challenge);
    return t;
}

std::string LoginDigest(std::string_view challenge, std::string_view loginId, std::string_view password) {
    return Md5Hex(LoginDigestText(challenge, loginId, password));
}

std::string BuildLoginRequest(std::string_view branch, std::string_view loginId, std::string_view digest) {
    return BuildRequest({branch, loginId, digest});
}

}  // namespace protocol
