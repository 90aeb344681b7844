#pragma once
// The client book's list, a report view of its own type.
#include "lists/reportview.h"

namespace clients {

class ClientListView final : public lists::ReportView {
    Q_OBJECT
  public:
    using ReportView::ReportView;
};

}  // namespace clients
