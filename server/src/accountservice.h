#pragma once
// The account update (type 21): the user's own record, 27 fields.
#include <string_view>

#include "reply.h"
#include "session.h"
#include "store.h"

namespace server {

class AccountService {
  public:
    explicit AccountService(Store& store) : store_(store) {}

    // Stores the fields and refreshes `session` from the stored record.
    Reply Update(Session& session, std::string_view body);

  private:
    Store& store_;
};

}  // namespace server
