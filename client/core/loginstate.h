#pragma once
// What the login needs and gives: the library's login input, the session it fills, and whether the
// identifiers are to be remembered.
#include <string>

#include "zelvorin_net.h"

namespace core {

struct LoginState {
    LoginInfo login{};
    SessionRecord session{};  // field 2 holds the branch code typed; the rest comes from the server
    bool saveIds = false;
    std::string typedBranch;  // CP949; the branch code of the last login attempt, as typed
};

}  // namespace core
