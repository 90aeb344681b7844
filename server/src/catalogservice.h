#pragma once
// Read-only look-ups: the basic-data tables, the place-name search, the client book and the fee.
#include <string_view>

#include "reply.h"
#include "session.h"
#include "store.h"

namespace server {

inline constexpr int kMaxPlaceRows = 300;

class CatalogService {
  public:
    explicit CatalogService(Store& store) : store_(store) {}

    Reply BasicData(const Session& session, std::string_view body);   // type 11
    Reply Banks(std::string_view body);                               // type 12
    Reply PlaceSearch(std::string_view body);                         // type 13
    Reply ClientList(const Session& session, std::string_view body);  // type 22
    Reply Fee(const Session& session, std::string_view body);         // type 23

  private:
    Reply CodeTableReply(std::string_view service);
    Store& store_;
};

}  // namespace server
