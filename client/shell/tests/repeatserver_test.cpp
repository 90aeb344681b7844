// "다시 주문" end to end against the reference order server: an order placed, found in today's history,
// repeated from there and placed again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "history/historytab.h"
#include "order/buttongrouprow.h"
#include "order/ordertab.h"
#include "order/placesearchdialog.h"
#include "platform/cp949.h"
#include "serverprocess.h"
#include "shell/mainwindow.h"
#include "shell/tabcontrol.h"
#include "testsupport.h"

namespace {

using platform::Cp949;

// The rows of today's history that carry this 메모.
std::vector<std::size_t> RowsWithMemo(history::HistoryTab& tab, const std::string& memo) {
    std::vector<std::size_t> rows;
    for (std::size_t r = 0; r < tab.list().shownCount(); ++r)
        if (tab.list().Cell(r, 16) == memo) rows.push_back(r);
    return rows;
}

TEST(RepeatAgainstTheReferenceServer, ARepeatedOrderGoesOutAsTheRowDeterminesIt) {
    testsupport::TempWorkFolder folder;
    ServerProcess server;
    ASSERT_TRUE(server.Start(ZELVORIN_ORDER_SERVER, folder.path() + "orders.db"));
    folder.WriteServer(server.port());
    testsupport::RecordingBoxes boxes;
    shell::MainWindow main(boxes, folder.path());
    ASSERT_TRUE(testsupport::LogInToReferenceServer(main, boxes))
        << boxes.Texts().join(QLatin1Char('|')).toStdString();
    auto* tab = qobject_cast<order::OrderTab*>(main.tabControl()->widget(0));
    auto* history = qobject_cast<history::HistoryTab*>(main.tabControl()->widget(2));
    ASSERT_TRUE(tab && history);
    const SessionRecord& session = main.loginState().session;

    // The first order: the base place to 교대역, by 다마스, paid by card, with a memo, a 물품명 and a
    // reservation for tomorrow.
    testsupport::OnNextModal<order::PlaceSearchDialog>([](order::PlaceSearchDialog* poi) {
        testsupport::WhenReady(
            poi, [poi] { return poi->listControl()->model()->rowCount() > 0; }, [poi] { poi->Choose(0); });
    });
    tab->destinationEdit()->setText(QStringLiteral("교대역"));
    QTest::keyClick(tab->destinationEdit(), Qt::Key_Return);
    ASSERT_FALSE(tab->form().destination[clients::client_field::kPlaceCode].empty());
    tab->row(order::Row::Vehicle)->button(1)->click();
    tab->row(order::Row::Payment)->button(2)->click();
    ASSERT_EQ(tab->row(order::Row::Payment)->button(2)->text(), QStringLiteral("카드"));
    const std::string memo = Cp949("다시 주문 시험: 1층 경비실");
    tab->messageEdit()->setPlainText(QStringLiteral("다시 주문 시험: 1층 경비실"));
    tab->edit(QStringLiteral("물품명"))->setText(QStringLiteral("서류 봉투"));
    tab->reserveBox()->setChecked(true);
    tab->dateEdit()->setDate(QDate::currentDate().addDays(1));
    tab->PlaceOrder();
    ASSERT_FALSE(boxes.shown.empty());
    const QString accepted = boxes.shown.back().text;
    ASSERT_TRUE(accepted.startsWith(QStringLiteral("접수되었습니다 !!!\n주문번호: ")))
        << accepted.toStdString();
    const std::vector<std::string> first = order::OrderRequestFields(tab->form(), session, main.tables());

    main.ShowTodaysOrders();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !history->search().Running(); }, 20000))
        << "no history within 20 s";
    auto rows = RowsWithMemo(*history, memo);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(history->placedOrders().GoodsNameOf(history->list(), rows[0]), Cp949("서류 봉투"))
        << "the slip of the order shows its 물품명";

    // Both places are found without asking: a dialog here fails the test instead of waiting for a user.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* poi = qobject_cast<order::PlaceSearchDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the place search opened: " << poi->windowTitle().toStdString();
            poi->reject();
        }
    });
    guard.start(20);
    history->RepeatOrder(static_cast<int>(rows[0]));
    guard.stop();
    EXPECT_EQ(main.tabControl()->currentIndex(), 0) << "the order tab comes up";
    EXPECT_FALSE(tab->repeatNoticeLabel()->isVisibleTo(tab))
        << tab->repeatNoticeLabel()->text().toStdString();

    const std::vector<std::string> second = order::OrderRequestFields(tab->form(), session, main.tables());
    // Request fields (1-based) the row determines: the places (code, areas, display name, coordinates),
    // the origin's name, the payment, 전달사항 and the reservation.
    for (int n : {8, 9, 10, 11, 12, 13, 14, 16, 19, 20, 21, 22, 23, 24, 25, 36, 37, 40})
        EXPECT_EQ(second[n - 1], first[n - 1]) << "request field " << n;
    // What the row does not carry is the form's default: 편도, 오토바이, 서류, no 물품명.
    EXPECT_EQ(second[31], "18801");
    EXPECT_NE(first[31], second[31]);
    EXPECT_EQ(second[37], "");

    // Placed again, the order shows in the history without a search by the user.
    const std::size_t before = boxes.shown.size();
    tab->PlaceOrder();
    ASSERT_GT(boxes.shown.size(), before);
    EXPECT_TRUE(boxes.shown.back().text.startsWith(QStringLiteral("접수되었습니다 !!!\n주문번호: ")))
        << boxes.shown.back().text.toStdString();
    EXPECT_NE(boxes.shown.back().text, accepted) << "another order number";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return RowsWithMemo(*history, memo).size() == 2; }, 20000))
        << "the history did not refresh itself within 20 s";
    rows = RowsWithMemo(*history, memo);
    for (std::size_t c : {2, 4, 5, 6, 8, 9, 17})
        EXPECT_EQ(history->list().Cell(rows[0], c), history->list().Cell(rows[1], c))
            << "history column " << c;
}

}  // namespace
