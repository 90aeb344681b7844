/*
 * A placeholder order page titled 주문접수 whose subtitle names the logged-in company and user; one
 * button on it opens the customer-management dialog modally.
 */
#include "app/ctab1order.h"

#include <QPushButton>

#include "app/displaytext.h"
#include "app/sessionfields.h"
#include "clients/cpopupcustomermanage.h"

namespace app {
namespace {

QString LoggedInAs(const SessionRecord& session) {
    const QString company = FromCp949(SessionField(session, session_field::kCompany));
    const QString user = FromCp949(SessionField(session, session_field::kUserName));
    const QString who = (company + QLatin1Char(' ') + user).trimmed();
    // Company and user are joined by a space and trimmed, so if both are empty there is no
    // subtitle at all.
    return who.isEmpty() ? QString() : QStringLiteral("접속: %1").arg(who);
}

}  // namespace

CTab1Order::CTab1Order(AppContext& context, QWidget* parent)
    : PlaceholderPage(QStringLiteral("주문접수"), LoggedInAs(context.session), parent), context_(context) {
    auto* manage = new QPushButton(QStringLiteral("거래처 관리"), this);
    manage->setObjectName(QStringLiteral("customerManage"));
    manage->setMinimumSize(120, 30);
    connect(manage, &QPushButton::clicked, this, &CTab1Order::OnBnClickedButtonCustomerManage);
    AddAction(manage);
}

void CTab1Order::OnBnClickedButtonCustomerManage() {
    clients::CPopupCustomerManage dialog(context_, clients::CPopupCustomerManage::Mode::Manage, nullptr,
                                         window());
    dialog.exec();
}

}  // namespace app
