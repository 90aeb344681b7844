#pragma once
// What a history row tells of its order for "다시 주문".
#include "lists/reportlist.h"
#include "order/repeatorder.h"

namespace history {

order::PastOrder PastOrderOfRow(const lists::ReportList& list, std::size_t shownRow);

}  // namespace history
