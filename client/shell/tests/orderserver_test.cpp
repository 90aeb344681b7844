// An order end to end against the reference order server: log in, pick the destination by name,
// choose the vehicle, confirm, and find the order in the history the server sends back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <ctime>

#include "core/asyncchannel.h"
#include "core/sessionfields.h"
#include "order/buttongrouprow.h"
#include "order/ordertab.h"
#include "order/placesearchdialog.h"
#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/services.h"
#include "serverprocess.h"
#include "shell/mainwindow.h"
#include "shell/tabcontrol.h"
#include "testsupport.h"

namespace {

// Gives the local date as yymmdd. The six characters and the terminator fit in buf. localtime_r is
// the POSIX thread-safe form.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[8];
    std::strftime(buf, sizeof buf, "%y%m%d", &tm);
    return buf;
}

// The reference server runs on a database inside the temporary folder, and its port is written to
// the work folder before the window logs in.
TEST(OrderAgainstTheReferenceServer, APlacedOrderComesBackInTheHistory) {
    testsupport::TempWorkFolder folder;
    ServerProcess server;
    ASSERT_TRUE(server.Start(ZELVORIN_ORDER_SERVER, folder.path() + "orders.db"));
    folder.WriteServer(server.port());
    testsupport::RecordingBoxes boxes;
    shell::MainWindow main(boxes, folder.path());
    ASSERT_TRUE(testsupport::LogInToReferenceServer(main, boxes))
        << boxes.Texts().join(QLatin1Char('|')).toStdString();
    auto* tab = qobject_cast<order::OrderTab*>(main.tabControl()->widget(0));
    ASSERT_NE(tab, nullptr);

    std::string chosen;
    // The handler must be registered before Return opens the dialog. Once the list has rows, it
    // keeps row 0's display name and chooses that row.
    testsupport::OnNextModal<order::PlaceSearchDialog>([&chosen](order::PlaceSearchDialog* poi) {
        testsupport::WhenReady(
            poi, [poi] { return poi->listControl()->model()->rowCount() > 0; },
            [&chosen, poi] {
                chosen = std::string(poi->list().Cell(0, order::poi_field::kDisplayName));
                poi->Choose(0);
            });
    });
    tab->destinationEdit()->setText(QStringLiteral("교대역"));
    QTest::keyClick(tab->destinationEdit(), Qt::Key_Return);
    // chosen is only set inside the dialog handler, so a non-empty value shows the dialog ran and
    // closed before keyClick returned.
    ASSERT_FALSE(chosen.empty());
    tab->row(order::Row::Vehicle)->button(1)->click();

    tab->PlaceOrder();
    // The first box must hold the fee line, and the last must start with the acceptance text
    // followed by the order number.
    ASSERT_GE(boxes.shown.size(), 2u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("   예상요금 : ")))
        << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown.back().text.startsWith(QStringLiteral("접수되었습니다 !!!\n주문번호: ")))
        << "the written text, then the order number: " << boxes.shown.back().text.toStdString();

    // Today's history through the worker, part by part.
    const SessionRecord& s = main.loginState().session;
    auto channel = main.server().OpenChannel();
    std::string rows;
    bool done = false;
    // Each part adds its row list. The last part ends the wait, and a failure ends it too.
    QObject::connect(channel.get(), &core::AsyncChannel::replied,
                     [&](int, char, const std::string& text, bool last) {
                         rows += std::string(protocol::SplitHistoryPart(text).rowList);
                         done = last;
                     });
    QObject::connect(channel.get(), &core::AsyncChannel::failed, [&] { done = true; });
    // The request is session fields 1 to 3, then today's date twice.
    ASSERT_TRUE(channel->Submit(protocol::packet::kHistory,
                                protocol::BuildRequest({core::SessionField(s, 1), core::SessionField(s, 2),
                                                        core::SessionField(s, 3), Today(), Today()})));
    // Events are pumped for up to 20 s while waiting for the history.
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done) << "no history reply within 20 s";
    // The new order's destination must appear among today's rows.
    EXPECT_NE(rows.find(chosen), std::string::npos) << "the destination of the new order";
}

}  // namespace
