#pragma once
// The list of places found by name in the place search, a report view of its own type.
#include "lists/reportview.h"

namespace order {

class PlaceListView final : public lists::ReportView {
    Q_OBJECT
  public:
    using ReportView::ReportView;
};

}  // namespace order
