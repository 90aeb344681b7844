#pragma once
// The login frame: checks the challenge digest and hands out the session.
#include <optional>
#include <string_view>

#include "reply.h"
#include "session.h"
#include "store.h"

namespace server {

class LoginService {
  public:
    explicit LoginService(Store& store) : store_(store) {}

    // 'S' with the 28 session fields and `session` set; 'X' for an unknown user, another branch or a
    // wrong digest; 'M' for a disabled user who proved the password.
    Reply Login(std::string_view challenge, std::string_view body, std::optional<Session>& session);

  private:
    Store& store_;
};

Session SessionOf(const UserRecord& user);
// The 28 fields, each followed by 0x01, in CP949.
std::string SessionReplyBody(const Session& session);

}  // namespace server
