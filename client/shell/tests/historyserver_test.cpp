// The history tab against the reference order server, with parts small enough to come in many frames.
#include <gtest/gtest.h>

#include <QLabel>

#include "history/historytab.h"
#include "serverprocess.h"
#include "shell/mainwindow.h"
#include "shell/tabcontrol.h"
#include "testsupport.h"

namespace {

TEST(HistoryAgainstTheReferenceServer, SixtyDaysInSmallPartsAreShownWholeAndSorted) {
    testsupport::TempWorkFolder folder;
    ServerProcess server;
    // Replies of seven rows per part make a sixty-day history arrive in many frames.
    ASSERT_TRUE(server.Start(ZELVORIN_ORDER_SERVER, folder.path() + "orders.db", {"--part-rows", "7"}));
    folder.WriteServer(server.port());
    testsupport::RecordingBoxes boxes;
    shell::MainWindow main(boxes, folder.path());
    ASSERT_TRUE(testsupport::LogInToReferenceServer(main, boxes));
    auto* tab = qobject_cast<history::HistoryTab*>(main.tabControl()->widget(2));
    ASSERT_NE(tab, nullptr);
    const std::time_t now = std::time(nullptr);
    // At 86400 seconds per day the period runs from sixty days ago to today, as local days.
    tab->pane()->SetPeriod(history::LocalDay(now - 60 * 86400), history::LocalDay(now));
    tab->SearchPeriod();
    // The search goes on after SearchPeriod returns, so the test waits up to 30 s for it to stop.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !tab->search().Running(); }, 30000))
        << "no end of the history within 30 s";

    const lists::ReportList& list = tab->list();
    // More than 35 rows means more than five parts of seven were joined.
    EXPECT_GT(list.shownCount(), 7u * 5) << "many parts";
    // Each row's column 0 is at most the one above it, so all parts were merged into one sorted
    // list.
    for (std::size_t r = 1; r < list.shownCount(); ++r)
        ASSERT_GE(list.Cell(r - 1, 0), list.Cell(r, 0)) << "newest first, row " << r;
    const history::Totals totals = tab->search().totals();
    EXPECT_GT(totals.cashCount, 0);
    EXPECT_GT(totals.cardCount, 0);
    // Counter 4 shows the cash and card counts added together.
    EXPECT_EQ(tab->pane()->counter(4)->text(),
              QStringLiteral("%1 건").arg(totals.cashCount + totals.cardCount));
    EXPECT_EQ(tab->pane()->statusLabel()->text(),
              QStringLiteral("%1건을 조회했습니다.").arg(list.shownCount()));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
}

}  // namespace
