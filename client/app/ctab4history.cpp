/*
 * Shows the "접수이력" tab as a placeholder page with a fixed description.
 */
#include "app/ctab4history.h"

namespace app {

CTab4History::CTab4History(AppContext& context, QWidget* parent)
    : PlaceholderPage(QStringLiteral("접수이력"), QStringLiteral("기간별 접수 내역을 조회하는 화면입니다."),
                      parent),
      context_(context) {}

}  // namespace app
