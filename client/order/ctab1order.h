#pragma once
#include "app/appcontext.h"
#include "app/placeholderpage.h"

namespace app {

// The "주문접수" tab page.
class CTab1Order final : public PlaceholderPage {
    Q_OBJECT
  public:
    CTab1Order(AppContext& context, QWidget* parent);

    // "거래처 관리": the client book in manage mode.
    void OnBnClickedButtonCustomerManage();

  private:
    AppContext& context_;
};

}  // namespace app
