/*
 * Shows the "고객정보" tab as a placeholder page. Its detail line shows the branch code and login ID,
 * decoded from the session's CP949; it is empty when both are empty.
 */
#include "app/ctab2customer.h"

#include "app/displaytext.h"
#include "app/sessionfields.h"

namespace app {
namespace {

QString Account(const SessionRecord& session) {
    const QString branch = FromCp949(SessionField(session, session_field::kBranch));
    const QString id = FromCp949(SessionField(session, session_field::kLoginId));
    if (branch.isEmpty() && id.isEmpty()) return {};
    return QStringLiteral("지점코드 %1 · ID %2").arg(branch, id);
}

}  // namespace

CTab2Customer::CTab2Customer(AppContext& context, QWidget* parent)
    : PlaceholderPage(QStringLiteral("고객정보"), Account(context.session), parent), context_(context) {}

}  // namespace app
