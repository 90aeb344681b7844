// The client book window against a scripted server: loading, search, details, picking, export and its
// saved layout.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "clients/clientbook.h"
#include "clients/clientbookdialog.h"
#include "lists/columnlayout.h"
#include "platform/cp949.h"
#include "protocol/fields.h"
#include "scriptedpeer.h"
#include "testsupport.h"

namespace clients {
namespace {

using platform::Cp949;
using testsupport::PeerReply;
using testsupport::ScriptedPeer;

// Builds one reply row of kCount fields in field order: CP949 where Korean appears, the place code
// at 6, and lon and lat at kLongitude and kLatitude (12 and 13).
std::vector<std::string> Client(const char* company, const char* name, const char* lon, const char* lat) {
    return {
        Cp949(company),    Cp949(name),     Cp949("영업부"), "02-555-0101",   "010-1234-5678",   "12", "P100",
        Cp949("서울"),     Cp949("강남구"), Cp949("역삼동"), Cp949("역삼역"), Cp949("3번 출구"), lon,  lat,
        Cp949("오전 수령")};
}

// Three clients in reply order; a picked entry reports that order as its position, e.g. 2 for
// 나라상회.
const std::string kRows = ScriptedPeer::Rows({Client("퀵상사", "가나물산", "127.0365", "37.5006"),
                                              Client("역삼물류", "본사", "127.0276", "37.4979"),
                                              Client("ABC", "나라상회", "126.9", "37.1")});

class ClientBookTest : public testsupport::ScreenFixture {
  protected:
    // Every test starts the scripted peer with these two session values; they reappear in the
    // request body and in the failure message.
    void Start(ScriptedPeer::Script script) {
        ScreenFixture::Start(std::move(script), {{1, "K0000001"}, {3, "C11153"}});
    }
};

// Reads one column's display texts from the control's model, that is the rows as shown after
// filter and sort.
std::vector<QString> Column(const ClientBookDialog& dlg, int column) {
    std::vector<QString> out;
    auto* model = dlg.listControl()->model();
    for (int r = 0; r < model->rowCount(); ++r) out.push_back(model->index(r, column).data().toString());
    return out;
}

TEST_F(ClientBookTest, ManageModeLoadsTheClientsNewestNameFirstAndShowsOneOnAClick) {
    Start(Answer('S', kRows));
    // An entry to fill, as select mode has, so that only the mode can keep a double click from picking.
    ClientEntry entry;
    ClientBookDialog dlg(context_, ClientBookDialog::Mode::Manage, &entry);
    // Called directly, so the rows are loaded before the checks below.
    dlg.GetCustomerList();
    ASSERT_EQ(peer_->Requests().size(), 1u);
    EXPECT_EQ(peer_->Requests()[0].type, 22);
    // The body carries both session values from Start, each followed by \x01.
    EXPECT_EQ(peer_->Requests()[0].body,
              "K0000001\x01"
              "1000\x01"
              "C11153\x01\x01");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("거래처 관리"));
    // Descending CP949 order of 거래처명 puts 본사 first and 가나물산 last, so shown row 2 below is 가나물산.
    EXPECT_EQ(Column(dlg, 1), (std::vector<QString>{QStringLiteral("본사"), QStringLiteral("나라상회"),
                                                    QStringLiteral("가나물산")}))
        << "거래처명 in descending byte order";
    // 6 and 12 are the field indexes of MMS CODE and 경도.
    EXPECT_TRUE(dlg.listControl()->isColumnHidden(6)) << "MMS CODE hidden at first";
    EXPECT_TRUE(dlg.listControl()->isColumnHidden(12));
    for (const char* inert : {"삭 제", "수 정", "등 록"})
        EXPECT_FALSE(dlg.button(QString::fromUtf8(inert))->isEnabled());
    EXPECT_TRUE(dlg.button(QStringLiteral("엑셀"))->isVisibleTo(&dlg));

    dlg.ShowDetails(2);
    EXPECT_EQ(dlg.detailEdit(client_field::kName)->text(), QStringLiteral("가나물산"));
    EXPECT_EQ(dlg.detailEdit(client_field::kCompany)->text(), QStringLiteral("퀵상사"));
    EXPECT_EQ(dlg.detailEdit(client_field::kMemo)->text(), QStringLiteral("오전 수령"));
    // The hidden 경도 edit is filled as well, since ShowDetails walks every field.
    EXPECT_EQ(dlg.detailEdit(client_field::kLongitude)->text(), QStringLiteral("127.0365"));
    EXPECT_TRUE(dlg.detailEdit(client_field::kDisplayName)->isReadOnly());
    EXPECT_FALSE(dlg.detailEdit(client_field::kLongitude)->isVisibleTo(&dlg));
    QTest::mouseClick(dlg.button(QStringLiteral("지우기")), Qt::LeftButton);
    for (std::size_t f = 0; f < client_field::kCount; ++f)
        EXPECT_TRUE(dlg.detailEdit(f)->text().isEmpty()) << f;

    // Emitting rowActivated reaches PickRow as a double click would.
    emit dlg.listControl()->rowActivated(0);
    // 0 means the window was neither accepted nor rejected.
    EXPECT_EQ(dlg.result(), 0) << "a double click picks nothing in manage mode";
    EXPECT_FALSE(entry.IsSet());
    EXPECT_EQ(entry[client_field::kName], "");

    // The dialog has no accessor for "+", so it is found by its caption among the child buttons.
    QPushButton* plus = dlg.findChild<QPushButton*>();
    for (auto* b : dlg.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("+")) plus = b;
    EXPECT_FALSE(plus->isEnabled()) << "nothing to open without a place search";
    // The search fills two fields and returns true, as a chosen place would.
    dlg.SetPlaceSearch([](QWidget*, ClientEntry& place) {
        place[client_field::kDisplayName] = Cp949("교대역");
        place[client_field::kPlaceCode] = "P200";
        return true;
    });
    EXPECT_TRUE(plus->isEnabled());
    plus->click();
    EXPECT_EQ(dlg.detailEdit(client_field::kDisplayName)->text(), QStringLiteral("교대역"));
    // The place code is not shown but is kept in chosenPlace().
    EXPECT_EQ(dlg.chosenPlace()[client_field::kPlaceCode], "P200");
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ClientBookTest, SearchFiltersOnlyOnEnterAndEnterOrEscapeNeverClose) {
    Start(Answer('S', kRows));
    ClientBookDialog dlg(context_, ClientBookDialog::Mode::Manage);
    dlg.show();
    // The direct call loads the rows now instead of waiting for the queued load.
    dlg.GetCustomerList();
    dlg.searchEdit()->setFocus();
    dlg.searchEdit()->insert(QStringLiteral("나"));  // as typed
    EXPECT_EQ(dlg.listControl()->model()->rowCount(), 3) << "typing alone filters nothing";
    // Return reaches returnPressed, so the filter applies: 나 matches 나라상회 and 가나물산 but not 본사.
    QTest::keyClick(dlg.searchEdit(), Qt::Key_Return);
    EXPECT_EQ(Column(dlg, 1), (std::vector<QString>{QStringLiteral("나라상회"), QStringLiteral("가나물산")}));
    EXPECT_TRUE(dlg.isVisible());
    dlg.searchEdit()->setText(QStringLiteral("물류"));
    QTest::keyClick(dlg.searchEdit(), Qt::Key_Enter);
    // 물류 is in no 거래처명, only in the company 역삼물류.
    EXPECT_EQ(Column(dlg, 0), (std::vector<QString>{QStringLiteral("역삼물류")})) << "by company name too";
    dlg.searchEdit()->clear();
    // After the box is cleared, Enter brings back all three rows.
    QTest::keyClick(dlg.searchEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.listControl()->model()->rowCount(), 3);
    // Escape is swallowed by keyPressEvent, so the window stays open with no result.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
}

TEST_F(ClientBookTest, SelectModePicksADoubleClickedRowAndCloseLeavesTheEntryAsItWas) {
    Start(Answer('S', kRows));
    ClientEntry entry;
    entry[client_field::kName] = "before";
    {
        ClientBookDialog dlg(context_, ClientBookDialog::Mode::Select, &entry);
        dlg.GetCustomerList();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("거래처 선택"));
        // 255 is the select-mode height set in the constructor.
        EXPECT_EQ(dlg.height(), 255);
        EXPECT_FALSE(dlg.button(QStringLiteral("엑셀"))->isVisibleTo(&dlg));
        // 닫기 accepts, yet PickRow never ran, so entry keeps its old name and position -1.
        QTest::mouseClick(dlg.button(QStringLiteral("닫기")), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(entry[client_field::kName], "before");
    EXPECT_FALSE(entry.IsSet());

    ClientBookDialog dlg(context_, ClientBookDialog::Mode::Select, &entry);
    dlg.GetCustomerList();
    // Shown row 1 in descending name order is 나라상회, the third client of the reply, hence position
    // 2.
    emit dlg.listControl()->rowActivated(1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(entry[client_field::kName], Cp949("나라상회"));
    EXPECT_EQ(entry[client_field::kLatitude], "37.1");
    EXPECT_EQ(entry.position, 2) << "its place in the reply";
}

TEST_F(ClientBookTest, OpenedForAnOrderFormItHandsTheHighlightedClientOnAsOriginOrDestination) {
    Start(Answer('S', kRows));
    ClientEntry entry;
    ClientBookDialog select(context_, ClientBookDialog::Mode::Select, &entry);
    // SetOrderFeed returns at once in select mode, so this feed never runs and its row stays
    // hidden.
    select.SetOrderFeed([](bool, const ClientEntry&) { ADD_FAILURE() << "select mode has no feed"; });
    EXPECT_FALSE(select.button(QStringLiteral("도착지로"))->isVisibleTo(&select))
        << "select mode stays as it is";
    ClientBookDialog plain(context_, ClientBookDialog::Mode::Manage);
    // Manage mode without a feed leaves the row hidden as well.
    EXPECT_FALSE(plain.button(QStringLiteral("출발지로"))->isVisibleTo(&plain)) << "only with a form to feed";

    std::vector<std::pair<bool, std::string>> fed;
    auto feed = [&fed](bool origin, const ClientEntry& client) {
        fed.push_back({origin, client[client_field::kName]});
    };
    const struct {
        const char* button;
        bool origin;
    } cases[] = {{"출발지로", true}, {"도착지로", false}};
    for (const auto& c : cases) {
        ClientBookDialog dlg(context_, ClientBookDialog::Mode::Manage);
        dlg.SetOrderFeed(feed);
        EXPECT_TRUE(dlg.button(QString::fromUtf8(c.button))->isVisibleTo(&dlg));
        dlg.GetCustomerList();
        // With no current index, FeedOrder tells the user to choose and feeds nothing.
        dlg.listControl()->setCurrentIndex(QModelIndex());
        boxes_.shown.clear();
        dlg.button(QString::fromUtf8(c.button))->click();
        EXPECT_EQ(boxes_.Texts(), QStringList{QStringLiteral("목록에서 거래처를 선택하세요.")}) << c.button;
        EXPECT_TRUE(fed.empty());
        // Shown row 1 is 나라상회 in the name-descending order.
        dlg.listControl()->selectRow(1);
        dlg.button(QString::fromUtf8(c.button))->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << "the window closes";
        ASSERT_EQ(fed.size(), 1u) << c.button;
        EXPECT_EQ(fed[0], (std::pair{c.origin, Cp949("나라상회")})) << c.button;
        fed.clear();
    }
}

TEST_F(ClientBookTest, AFailedRequestLeavesAnEmptyListAndOnlyTheFailureIsTold) {
    // The peer hangs up on every request, so the service call fails.
    Start([](std::size_t, const auto&) { return ScriptedPeer::HangUp(); });
    ClientBookDialog dlg(context_, ClientBookDialog::Mode::Manage);
    dlg.GetCustomerList();
    EXPECT_EQ(dlg.listControl()->model()->rowCount(), 0);
    // The single box ends with the method name and the request body; no second box is added for
    // the empty list.
    EXPECT_EQ(boxes_.Texts(),
              QStringList{QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.\nError: "
                                         "CPopupCustomerManage::GetCustomerList "
                                         "K0000001\x01"
                                         "1000\x01"
                                         "C11153\x01\x01\n")});
}

TEST_F(ClientBookTest, RefusalGivesAnEmptyListAndTheLayoutIsKeptWithoutRows) {
    // An 'X' reply leaves the list empty without any box, unlike the hang-up above.
    Start(Answer('X', kRows));
    {
        ClientBookDialog dlg(context_, ClientBookDialog::Mode::Manage);
        dlg.GetCustomerList();
        EXPECT_EQ(dlg.listControl()->model()->rowCount(), 0);
        EXPECT_TRUE(boxes_.shown.empty());
        // Column 6, hidden at first, is shown and column 0 is widened before the dialog closes, so
        // the destructor saves both.
        dlg.listControl()->SetColumnShown(6, true);
        dlg.listControl()->setColumnWidth(0, 140);
    }
    // Read back from the work folder's layout file under the window's section, for 15 columns.
    const auto layout = lists::LoadLayout(folder_.path() + "Control.ini", "CPopupCustomerManage", 15);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->visible[6]);
    EXPECT_EQ(layout->widths[0], 140);
    // A new window restores the saved layout in its constructor, so column 6 now starts shown.
    ClientBookDialog again(context_, ClientBookDialog::Mode::Manage);
    EXPECT_FALSE(again.listControl()->isColumnHidden(6));
}

// The list control reads the window's rows and sort state until it is gone (a closing window still asks
// its header for captions), so it must go before them. Closing a window with rows, a clicked header and
// a current row runs under ASan; a token kept by the rows tells whether they outlived the control.
TEST_F(ClientBookTest, ClosingAWindowRemovesTheListControlBeforeItsRowsAndSort) {
    Start(Answer('S', kRows));
    for (const auto mode : {ClientBookDialog::Mode::Manage, ClientBookDialog::Mode::Select}) {
        std::filesystem::remove(folder_.path() + lists::kLayoutFileName);  // the sort the last one saved
        ClientEntry entry;
        auto* dlg = new ClientBookDialog(context_, mode, &entry);
        dlg->show();
        dlg->GetCustomerList();
        QHeaderView* header = dlg->listControl()->horizontalHeader();
        // A header click sorts by 회사명 ascending: ABC, 역삼물류, 퀵상사.
        emit header->sectionClicked(0);
        ASSERT_EQ(Column(*dlg, 0), (std::vector<QString>{QStringLiteral("ABC"), QStringLiteral("역삼물류"),
                                                         QStringLiteral("퀵상사")}))
            << "sorted by 회사명";
        dlg->listControl()->setFocus();
        dlg->listControl()->setCurrentIndex(dlg->listControl()->model()->index(1, 1));
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> rowsAlive = token;
        // Once token is reset, the hook holds the only copy, so the token lives exactly as long as
        // list_ keeps the hook.
        dlg->list().SetRebuildHook([token](const lists::ReportList&) {});
        token.reset();
        bool rowsOutlivedControl = false;
        // Checked at the moment the control is destroyed, when the token must still exist.
        QObject::connect(dlg->listControl(), &QObject::destroyed,
                         [&] { rowsOutlivedControl = !rowsAlive.expired(); });
        delete dlg;
        EXPECT_TRUE(rowsOutlivedControl);
        // After delete, list_ is gone and took the token with it.
        EXPECT_TRUE(rowsAlive.expired());
        // Deleting the window picks nothing, even in select mode with a current row.
        EXPECT_FALSE(entry.IsSet());
    }
}

TEST_F(ClientBookTest, ExportWritesTheShownColumnsAndClientsUnderExcel) {
    Start(Answer('S', kRows));
    ClientBookDialog dlg(context_, ClientBookDialog::Mode::Manage);
    dlg.GetCustomerList();
    // The filter 나 leaves 나라상회 and 가나물산.
    dlg.searchEdit()->setText(QStringLiteral("나"));
    dlg.ApplySearch();
    // The single box the export shows is answered No.
    boxes_.answers = {core::BoxAnswer::No};
    dlg.ExportList();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    const QString text = boxes_.shown[0].text;
    const QString prefix =
        QStringLiteral("데이터가 '%1Excel/거래처_1000_demo_").arg(QString::fromStdString(folder_.path()));
    // The message names the written file, which starts with the work folder's Excel folder and the
    // export prefix.
    EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();

    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path() + "Excel"))
        files.push_back(e.path());
    // Exactly one file is written into the Excel folder.
    ASSERT_EQ(files.size(), 1u);
    // MMS CODE, 경도 and 위도 are hidden at first and stay out; the rows are the ones the filter shows, in
    // the list's order (거래처명 descending).
    auto line = [](const std::vector<std::string>& fields) {
        std::string out;
        for (const auto& f : fields) out += "\"" + f + "\",";
        return out + "\r\n";
    };
    // Keeps every field but 6, 12 and 13.
    auto shownCells = [](std::vector<std::string> all) {
        return std::vector<std::string>{all[0], all[1], all[2], all[3],  all[4],  all[5],
                                        all[7], all[8], all[9], all[10], all[11], all[14]};
    };
    // Header captions in CP949, then 나라상회 before 가나물산 in the list's order.
    const std::string expected =
        line({Cp949("회사명"), Cp949("거래처명"), Cp949("부서"), Cp949("전화1"), Cp949("전화2"),
              Cp949("내선"), Cp949("도/시"), Cp949("시/구/군"), Cp949("동/읍/면"), Cp949("표시동"),
              Cp949("상세지명"), Cp949("메모")}) +
        line(shownCells(Client("ABC", "나라상회", "126.9", "37.1"))) +
        line(shownCells(Client("퀵상사", "가나물산", "127.0365", "37.5006")));
    // Read in binary so that the \r\n line ends are compared exactly.
    std::ifstream in(files[0], std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace clients
