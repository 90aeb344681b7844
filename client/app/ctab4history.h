#pragma once
#include "app/appcontext.h"
#include "app/placeholderpage.h"

namespace app {

// The "접수이력" tab page.
class CTab4History final : public PlaceholderPage {
    Q_OBJECT
  public:
    CTab4History(AppContext& context, QWidget* parent);

  private:
    AppContext& context_;
};

}  // namespace app
