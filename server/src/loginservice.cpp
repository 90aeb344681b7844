/*
 * Checks a login frame of branch, login id and digest against the stored user, and builds the
 * session reply from the user's 28 session fields. Login clears `session` first, so every refusal
 * leaves it empty. The session is set only after the digest matches and the user is enabled.
 */
#include "loginservice.h"

#include <openssl/crypto.h>

#include "protocol/fields.h"
#include "protocol/login.h"
#include "texts.h"

namespace server {

Session SessionOf(const UserRecord& user) {
    Session s;
    s.userId = user.id;
    s.customerId = user.customerId;
    s.fields = user.session;
    return s;
}

std::string SessionReplyBody(const Session& session) {
    std::string out;
    for (const std::string& f : session.fields) {
        out += ToWire(RowField(f));
        out.push_back(protocol::kFieldSep);
    }
    return out;
}

Reply LoginService::Login(std::string_view challenge, std::string_view body,
                          std::optional<Session>& session) {
    session.reset();
    auto parts = protocol::SplitFields(body, protocol::kFieldSep);
    if (parts.size() != 3) return Reply::Refused(text::kMalformed);
    std::string_view wireLoginId = parts[1];
    std::string_view digest = parts[2];
    auto branch = FromWire(parts[0]);
    auto loginId = FromWire(wireLoginId);
    if (!branch || !loginId) return Reply::Refused(text::kLoginRefused);

    auto user = store_.FindUser(*loginId);
    // The user's session field 1 must equal the branch sent. A wrong branch gets the same refusal
    // as an unknown user.
    if (!user || user->session[1] != *branch) return Reply::Refused(text::kLoginRefused);
    // The client hashes the CP949 bytes it typed, so the stored password is hashed in that form too.
    std::string expected = protocol::LoginDigest(challenge, wireLoginId, ToWire(user->session[4]));
    // The length is compared first; CRYPTO_memcmp then compares in a time that does not depend on
    // where the bytes differ.
    if (digest.size() != expected.size() ||
        CRYPTO_memcmp(digest.data(), expected.data(), expected.size()) != 0)
        return Reply::Refused(text::kLoginRefused);
    // Checked only after the digest matches.
    if (!user->enabled) return Reply::Message(text::kUserDisabled);

    session = SessionOf(*user);
    return Reply::Success(SessionReplyBody(*session));
}

}  // namespace server
