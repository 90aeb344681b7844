// The Qt face of the lists: the model under Qt's own checker, the view's header, menu and layout, and the
// export flow with its boxes.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "lists/csvexport.h"
#include "lists/reportview.h"
#include "platform/cp949.h"
#include "platform/profile.h"
#include "testsupport.h"

namespace lists {
namespace {

using platform::Cp949;

// History-like columns: a date, a name, an amount shown through FormatAmount in bold blue.
const ListTraits& Traits() {
    // The traits are built once, on first call, by the lambda, and every test shares them. Judging
    // by what the tests expect back, the fourth value of a column is its table width (120, 70, 80,
    // 100). The last value is 1 for the columns shown at first and 0 for 메모.
    static const ListTraits traits = [] {
        ListTraits t;
        t.columns = {{2, "", "접수일자", 120, 1, kAlignCentre, 0, 1},
                     {2, "", "사용자", 70, 1, 0, 0, 1},
                     {2, "", "현금", 80, 1, kAlignRight, 0, 1},
                     {2, "", "메모", 100, 1, kAlignCentre, 0, 0}};
        // 현금 sorts as a number, so a descending sort puts "1234567" before "950", where a text
        // sort would put "950" first.
        t.sortKinds = {SortKind::Text, SortKind::Text, SortKind::Integer, SortKind::Text};
        // Column 2 is both emphasised and money, which is why the tests expect it bold, blue and
        // shown as "1,234,567".
        t.emphasised = {false, false, true, false};
        t.money = {false, false, true, false};
        // With column 0 descending by default, the rows added as 01, 03, 02 show as 03, 02, 01
        // until a header is clicked.
        t.defaultSortColumn = 0;
        t.defaultAscending = false;
        return t;
    }();
    return traits;
}

class ReportViewTest : public ::testing::Test {
  protected:
    // The rows go in out of date order, so the default sort has to reorder them before any test
    // reads them; Rebuild comes after all three appends.
    void Fill() {
        list.AppendRow({"2026-12-01 09:00", Cp949("김민준"), "1234567", "a"});
        list.AppendRow({"2026-12-03 10:00", Cp949("이서연"), "0", "b"});
        list.AppendRow({"2026-12-02 11:00", Cp949("박지호"), "950", "c"});
        control.Rebuild();
    }
    // Reads the display text through the view's model, so the result is already sorted and
    // formatted.
    QString Shown(int row, int column) const { return control.model()->index(row, column).data().toString(); }

    // list and sort are declared before control, so they are built first; control takes both by
    // reference.
    ReportList list{Traits()};
    SortState sort;
    ReportView control{list, sort};
    // Each test gets its own work folder for the layout file and the CSV exports.
    testsupport::TempWorkFolder folder;
};

TEST_F(ReportViewTest, ModelPassesQtsCheckerAndAnswersEveryRole) {
    // The checker is attached before Fill, so it also checks the row insertions as they arrive;
    // with Fatal, any breach stops the test.
    QAbstractItemModelTester tester(control.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Fill();
    ASSERT_EQ(control.model()->rowCount(), 3);
    // In descending date order, row 2 is the 12-01 row: 김민준 with 1234567.
    EXPECT_EQ(Shown(0, 0), QStringLiteral("2026-12-03 10:00")) << "newest first until a header is clicked";
    EXPECT_EQ(Shown(2, 1), QStringLiteral("김민준"));
    EXPECT_EQ(Shown(2, 2), QStringLiteral("1,234,567"));
    const QAbstractItemModel* m = control.model();
    // kAlignRight maps to right, kAlignCentre to centred and 0 to left, each centred vertically.
    EXPECT_EQ(m->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(m->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(m->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);
    // Rows are shaded in turn: row 0 has no background, and row 1 has F5F5F5.
    EXPECT_FALSE(m->index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_TRUE(m->index(0, 2).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(m->index(0, 2).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));
    // A column that is not emphasised gives no font at all, so the view's own font applies.
    EXPECT_FALSE(m->index(0, 1).data(Qt::FontRole).isValid());
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("사용자"));
    control.Clear();
    EXPECT_EQ(m->rowCount(), 0);
}

TEST_F(ReportViewTest, HeaderClicksSortAndMoveTheMarker) {
    Fill();
    QHeaderView* header = control.horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(control.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed) << "no per-row measuring";

    // A first click on a new column sorts ascending, which puts 0 first.
    emit header->sectionClicked(2);
    EXPECT_EQ(Shown(0, 2), QStringLiteral("0"));
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same column flips it to descending, and the Integer sort puts
    // 1,234,567 first.
    emit header->sectionClicked(2);
    EXPECT_EQ(Shown(0, 2), QStringLiteral("1,234,567"));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(ReportViewTest, HeaderMenuShowsAndHidesColumnsButNeverTheLastOne) {
    Fill();
    // The menu has one checkable action per column, in column order.
    auto menu = control.BuildHeaderMenu();
    auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[3]->text(), QStringLiteral("메모"));
    EXPECT_FALSE(actions[3]->isChecked()) << "hidden at first";
    EXPECT_TRUE(actions[0]->isChecked());

    // Showing 메모 from the menu brings it back at its table width of 100.
    actions[3]->toggle();
    EXPECT_FALSE(control.isColumnHidden(3));
    EXPECT_EQ(control.columnWidth(3), 100);
    for (int c : {0, 1, 2}) control.SetColumnShown(static_cast<std::size_t>(c), false);
    EXPECT_EQ(control.VisibleColumnsInViewOrder(), (std::vector<std::size_t>{3}));
    // Only column 3 is still shown, so hiding it is refused.
    control.SetColumnShown(3, false);
    EXPECT_FALSE(control.isColumnHidden(3)) << "the last shown column stays";
    menu = control.BuildHeaderMenu();
    // The action of the last shown column is disabled, so the menu cannot hide it either.
    EXPECT_FALSE(menu->actions()[3]->isEnabled());
    EXPECT_TRUE(menu->actions()[0]->isEnabled());

    // A column dragged down to nothing comes back at its table width.
    control.SetColumnShown(1, true);
    // A shown column dragged to width 0 comes back at its table width of 70 when it is hidden and
    // shown again.
    control.setColumnWidth(1, 0);
    control.SetColumnShown(1, false);
    control.SetColumnShown(1, true);
    EXPECT_EQ(control.columnWidth(1), 70);
}

TEST_F(ReportViewTest, LayoutComesBackAfterARestartAndGoesWithItsKey) {
    const std::string ini = folder.path() + kLayoutFileName;
    Fill();
    // The layout gets several changes at once: a width, a hidden column, a shown column, a moved
    // column, and two clicks that leave column 2 sorted descending.
    control.setColumnWidth(0, 150);
    control.SetColumnShown(1, false);
    control.SetColumnShown(3, true);
    control.horizontalHeader()->moveSection(control.horizontalHeader()->visualIndex(2), 0);
    emit control.horizontalHeader()->sectionClicked(2);
    emit control.horizontalHeader()->sectionClicked(2);
    ASSERT_TRUE(control.SaveLayout(ini, "CTab4History"));

    // A new list, sort state and view play the part of the next start of the program.
    ReportList list2(Traits());
    SortState sort2;
    ReportView again(list2, sort2);
    again.RestoreLayout(ini, "CTab4History");
    EXPECT_EQ(again.columnWidth(0), 150);
    EXPECT_TRUE(again.isColumnHidden(1)) << "a hidden column stays hidden after a restart";
    EXPECT_FALSE(again.isColumnHidden(3));
    // The view order is 2, 0, 3, because column 1 is hidden and column 2 was moved to the front.
    EXPECT_EQ(again.VisibleColumnsInViewOrder(), (std::vector<std::size_t>{2, 0, 3}));
    EXPECT_EQ(sort2.column, 2);
    // After two clicks the order is descending, and it comes back as direction 0.
    EXPECT_EQ(sort2.direction, 0);
    EXPECT_EQ(again.horizontalHeader()->sortIndicatorSection(), 2);
    again.SetColumnShown(1, true);
    EXPECT_EQ(again.columnWidth(1), 70) << "its width was kept while hidden";

    // Writing an empty string over the saved layout makes the restore fall back to the traits: 메모
    // is hidden, the widths come from the table and no sort column (-1) is set.
    platform::WriteProfileString(ini, "CTab4History", kLayoutKey, "");
    ReportList list3(Traits());
    SortState sort3;
    ReportView fresh(list3, sort3);
    fresh.RestoreLayout(ini, "CTab4History");
    EXPECT_TRUE(fresh.isColumnHidden(3));
    EXPECT_FALSE(fresh.isColumnHidden(1));
    EXPECT_EQ(fresh.columnWidth(0), 120);
    EXPECT_EQ(sort3.column, -1);
}

// A saved width of 0 on a shown column would restore a column that is there but cannot be seen or
// reached with the mouse; it comes back at its table width, and so does a hidden one shown again.
TEST_F(ReportViewTest, ASavedWidthOfZeroRestoresAsTheTableWidth) {
    // The layout is written straight through the free SaveLayout, so widths of 0 reach the file.
    const std::string ini = folder.path() + kLayoutFileName;
    ColumnLayout layout = ColumnLayout::Defaults(Traits());
    layout.widths = {0, 55, 0, 0};
    layout.visible = {true, true, true, false};
    ASSERT_TRUE(SaveLayout(ini, "CTab4History", layout));

    control.RestoreLayout(ini, "CTab4History");
    EXPECT_EQ(control.columnWidth(0), 120);
    // Only a width of 0 is replaced; 55 is kept.
    EXPECT_EQ(control.columnWidth(1), 55) << "a width the user chose stays";
    EXPECT_EQ(control.columnWidth(2), 80);
    control.SetColumnShown(3, true);
    EXPECT_EQ(control.columnWidth(3), 100);
    ASSERT_TRUE(control.SaveLayout(ini, "CTab4History"));
    // Saving again writes the table widths in place of the zeros, so the zeros do not come back.
    EXPECT_EQ(LoadLayout(ini, "CTab4History", 4)->widths, (std::vector<int>{120, 55, 80, 100}));
}

TEST_F(ReportViewTest, ExportWritesWhatTheUserSeesThenOffersToOpenIt) {
    Fill();
    // With 사용자 hidden, 현금 moved to the front and 메모 hidden by default, the export has exactly two
    // columns: 현금, then 접수일자.
    control.SetColumnShown(1, false);
    control.horizontalHeader()->moveSection(control.horizontalHeader()->visualIndex(2), 0);
    testsupport::RecordingBoxes boxes;
    QStringList opened;
    // The opener records each path it is given and reports success.
    const FileOpener opener = [&](const QString& p) {
        opened << p;
        return true;
    };
    const std::string path = folder.path() + "Excel/카드_1000_demo_261203-090507.csv";
    // The answers are used in turn: the first export is answered No and the second Yes.
    boxes.answers = {core::BoxAnswer::No, core::BoxAnswer::Yes};
    ASSERT_TRUE(ExportToCsv(control, path, boxes, opener));
    ASSERT_TRUE(ExportToCsv(control, path, boxes, opener));
    // After Yes the opener succeeds, so each export shows one box only.
    ASSERT_EQ(boxes.shown.size(), 2u) << "nothing more once the file opens";
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("데이터가 '%1' 파일에 저장되었습니다.\n 파일을 확인하시겠습니까?")
                  .arg(QString::fromStdString(path)));
    EXPECT_EQ(boxes.shown[0].buttons, core::BoxButtons::YesNo);
    EXPECT_EQ(opened, QStringList{QString::fromStdString(path)}) << "opened only after Yes";
    std::ifstream in(path, std::ios::binary);
    std::string first;
    std::getline(in, first);
    // getline strips the "\n", so a trailing "\r" shows the CRLF line end; each field is quoted in
    // CP949 and followed by a comma.
    EXPECT_EQ(first, "\"" + Cp949("현금") + "\",\"" + Cp949("접수일자") + "\",\r");

    // A plain file named Excel2 stands where the folder has to be created, so creating the file
    // fails.
    std::ofstream(folder.path() + "Excel2") << "a file where the folder should be";
    const std::string bad = folder.path() + "Excel2/out.csv";
    EXPECT_FALSE(ExportToCsv(control, bad, boxes, opener));
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(
        boxes.shown[2].text,
        QStringLiteral("파일을 만들지 못했습니다.\n%1\nNot a directory").arg(QString::fromStdString(bad)));
    EXPECT_EQ(boxes.shown[2].icon, core::BoxIcon::Error);
    // A failed export never calls the opener.
    EXPECT_EQ(opened.size(), 1);
}

// A desktop without a program for CSV files opens nothing: the user is told so and where the file is.
TEST_F(ReportViewTest, ExportWhoseFileNoProgramOpensSaysWhereItIs) {
    Fill();
    testsupport::RecordingBoxes boxes;
    const std::string path = folder.path() + "Excel/카드_1000_demo_261203-090507.csv";
    const QString shownPath = QString::fromStdString(path);
    boxes.answers = {core::BoxAnswer::Yes};
    QStringList tried;
    // The opener reports failure, as on a desktop with no program for CSV files.
    ASSERT_TRUE(ExportToCsv(control, path, boxes, [&](const QString& p) {
        tried << p;
        return false;
    }));
    EXPECT_EQ(tried, QStringList{shownPath});
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text,
              QStringLiteral("파일을 열 프로그램을 찾지 못했습니다.\n파일은 %1 에 저장되어 있습니다.")
                  .arg(shownPath));
    // The second box is a plain OK notice, and the written file is left in place.
    EXPECT_EQ(boxes.shown[1].buttons, core::BoxButtons::Ok);
    EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace lists
