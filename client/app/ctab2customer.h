#pragma once
#include "app/appcontext.h"
#include "app/placeholderpage.h"

namespace app {

// The "고객정보" tab page.
class CTab2Customer final : public PlaceholderPage {
    Q_OBJECT
  public:
    CTab2Customer(AppContext& context, QWidget* parent);

  private:
    AppContext& context_;
};

}  // namespace app
