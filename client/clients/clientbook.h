#pragma once
// The client book's list and request, without a window.
#include <string>

#include "clients/cliententry.h"
#include "lists/reportlist.h"
#include "zelvorin_net.h"

namespace clients {

// Seen by stored files: the Control.ini section existing users' files hold, kept as it always was.
inline constexpr const char* kClientBookSection = "CPopupCustomerManage";
// Seen by the user: the name a failure box shows ("Error: <name> <request>"), kept as it always was.
inline constexpr const char* kGetCustomerListMethod = "CPopupCustomerManage::GetCustomerList";
inline constexpr const char* kExportPrefix = "거래처_";

// The 15 columns, sorting (거래처명 descending until a header is clicked; 경도 and 위도 as decimal
// numbers, the rest as text), emphasis on 거래처명 and the 회사명/거래처명 filter.
const lists::ListTraits& ClientBookTraits();

// Request 278: the account key, the branch code, the customer number and an empty field.
std::string ClientListRequest(const SessionRecord& session);

// A shown row of the list as an entry; its position is the row's place in the store.
ClientEntry EntryOfShownRow(const lists::ReportList& list, std::size_t shownRow);

}  // namespace clients
