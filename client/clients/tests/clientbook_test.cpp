// The client book window against a scripted server: loading, search, details, picking, export and its
// saved layout.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "clients/clientbook.h"
#include "clients/cpopupcustomermanage.h"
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

std::vector<std::string> Client(const char* company, const char* name, const char* lon, const char* lat) {
    return {
        Cp949(company),    Cp949(name),     Cp949("영업부"), "02-555-0101",   "010-1234-5678",   "12", "P100",
        Cp949("서울"),     Cp949("강남구"), Cp949("역삼동"), Cp949("역삼역"), Cp949("3번 출구"), lon,  lat,
        Cp949("오전 수령")};
}

const std::string kRows = ScriptedPeer::Rows({Client("퀵상사", "가나물산", "127.0365", "37.5006"),
                                              Client("역삼물류", "본사", "127.0276", "37.4979"),
                                              Client("ABC", "나라상회", "126.9", "37.1")});

class ClientBookTest : public testsupport::ScreenFixture {
  protected:
    void Start(ScriptedPeer::Script script) {
        ScreenFixture::Start(std::move(script), {{1, "K0000001"}, {3, "C11153"}});
    }
};

std::vector<QString> Column(const CPopupCustomerManage& dlg, int column) {
    std::vector<QString> out;
    auto* model = dlg.listControl()->model();
    for (int r = 0; r < model->rowCount(); ++r) out.push_back(model->index(r, column).data().toString());
    return out;
}

TEST_F(ClientBookTest, ManageModeLoadsTheClientsNewestNameFirstAndShowsOneOnAClick) {
    Start(Answer('S', kRows));
    CPopupCustomerManage dlg(context_, CPopupCustomerManage::Mode::Manage);
    dlg.GetCustomerList();
    ASSERT_EQ(peer_->Requests().size(), 1u);
    EXPECT_EQ(peer_->Requests()[0].type, 22);
    EXPECT_EQ(peer_->Requests()[0].body,
              "K0000001\x01"
              "1000\x01"
              "C11153\x01\x01");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("거래처 관리"));
    EXPECT_EQ(Column(dlg, 1), (std::vector<QString>{QStringLiteral("본사"), QStringLiteral("나라상회"),
                                                    QStringLiteral("가나물산")}))
        << "거래처명 in descending byte order";
    EXPECT_TRUE(dlg.listControl()->isColumnHidden(6)) << "MMS CODE hidden at first";
    EXPECT_TRUE(dlg.listControl()->isColumnHidden(12));
    for (const char* inert : {"삭 제", "수 정", "등 록"})
        EXPECT_FALSE(dlg.button(QString::fromUtf8(inert))->isEnabled());
    EXPECT_TRUE(dlg.button(QStringLiteral("엑셀"))->isVisibleTo(&dlg));

    dlg.ShowDetails(2);
    EXPECT_EQ(dlg.detailEdit(client_field::kName)->text(), QStringLiteral("가나물산"));
    EXPECT_EQ(dlg.detailEdit(client_field::kCompany)->text(), QStringLiteral("퀵상사"));
    EXPECT_EQ(dlg.detailEdit(client_field::kMemo)->text(), QStringLiteral("오전 수령"));
    EXPECT_EQ(dlg.detailEdit(client_field::kLongitude)->text(), QStringLiteral("127.0365"));
    EXPECT_TRUE(dlg.detailEdit(client_field::kDisplayName)->isReadOnly());
    EXPECT_FALSE(dlg.detailEdit(client_field::kLongitude)->isVisibleTo(&dlg));
    QTest::mouseClick(dlg.button(QStringLiteral("지우기")), Qt::LeftButton);
    for (std::size_t f = 0; f < client_field::kCount; ++f)
        EXPECT_TRUE(dlg.detailEdit(f)->text().isEmpty()) << f;

    dlg.PickRow(0);
    EXPECT_EQ(dlg.result(), 0) << "a double click picks nothing in manage mode";

    QPushButton* plus = dlg.findChild<QPushButton*>();
    for (auto* b : dlg.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("+")) plus = b;
    EXPECT_FALSE(plus->isEnabled()) << "nothing to open without a place search";
    dlg.SetPlaceSearch([](QWidget*, ClientEntry& place) {
        place[client_field::kDisplayName] = Cp949("교대역");
        place[client_field::kPlaceCode] = "P200";
        return true;
    });
    EXPECT_TRUE(plus->isEnabled());
    plus->click();
    EXPECT_EQ(dlg.detailEdit(client_field::kDisplayName)->text(), QStringLiteral("교대역"));
    EXPECT_EQ(dlg.chosenPlace()[client_field::kPlaceCode], "P200");
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ClientBookTest, SearchFiltersOnlyOnEnterAndEnterOrEscapeNeverClose) {
    Start(Answer('S', kRows));
    CPopupCustomerManage dlg(context_, CPopupCustomerManage::Mode::Manage);
    dlg.show();
    dlg.GetCustomerList();
    dlg.searchEdit()->setFocus();
    dlg.searchEdit()->insert(QStringLiteral("나"));  // as typed
    EXPECT_EQ(dlg.listControl()->model()->rowCount(), 3) << "typing alone filters nothing";
    QTest::keyClick(dlg.searchEdit(), Qt::Key_Return);
    EXPECT_EQ(Column(dlg, 1), (std::vector<QString>{QStringLiteral("나라상회"), QStringLiteral("가나물산")}));
    EXPECT_TRUE(dlg.isVisible());
    dlg.searchEdit()->setText(QStringLiteral("물류"));
    QTest::keyClick(dlg.searchEdit(), Qt::Key_Enter);
    EXPECT_EQ(Column(dlg, 0), (std::vector<QString>{QStringLiteral("역삼물류")})) << "by company name too";
    dlg.searchEdit()->clear();
    QTest::keyClick(dlg.searchEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.listControl()->model()->rowCount(), 3);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
}

TEST_F(ClientBookTest, SelectModePicksADoubleClickedRowAndCloseLeavesTheEntryAsItWas) {
    Start(Answer('S', kRows));
    ClientEntry entry;
    entry[client_field::kName] = "before";
    {
        CPopupCustomerManage dlg(context_, CPopupCustomerManage::Mode::Select, &entry);
        dlg.GetCustomerList();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("거래처 선택"));
        EXPECT_EQ(dlg.height(), 255);
        EXPECT_FALSE(dlg.button(QStringLiteral("엑셀"))->isVisibleTo(&dlg));
        QTest::mouseClick(dlg.button(QStringLiteral("닫기")), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(entry[client_field::kName], "before");
    EXPECT_FALSE(entry.IsSet());

    CPopupCustomerManage dlg(context_, CPopupCustomerManage::Mode::Select, &entry);
    dlg.GetCustomerList();
    emit dlg.listControl()->rowActivated(1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(entry[client_field::kName], Cp949("나라상회"));
    EXPECT_EQ(entry[client_field::kLatitude], "37.1");
    EXPECT_EQ(entry.position, 2) << "its place in the reply";
}

TEST_F(ClientBookTest, AFailedRequestLeavesAnEmptyListAndOnlyTheFailureIsTold) {
    Start([](std::size_t, const auto&) { return ScriptedPeer::HangUp(); });
    CPopupCustomerManage dlg(context_, CPopupCustomerManage::Mode::Manage);
    dlg.GetCustomerList();
    EXPECT_EQ(dlg.listControl()->model()->rowCount(), 0);
    EXPECT_EQ(boxes_.Texts(),
              QStringList{QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.\nError: "
                                         "CPopupCustomerManage::GetCustomerList "
                                         "K0000001\x01"
                                         "1000\x01"
                                         "C11153\x01\x01\n")});
}

TEST_F(ClientBookTest, RefusalGivesAnEmptyListAndTheLayoutIsKeptWithoutRows) {
    Start(Answer('X', kRows));
    {
        CPopupCustomerManage dlg(context_, CPopupCustomerManage::Mode::Manage);
        dlg.GetCustomerList();
        EXPECT_EQ(dlg.listControl()->model()->rowCount(), 0);
        EXPECT_TRUE(boxes_.shown.empty());
        dlg.listControl()->SetColumnShown(6, true);
        dlg.listControl()->setColumnWidth(0, 140);
    }
    const auto layout = lists::LoadLayout(folder_.path() + "Control.ini", "CPopupCustomerManage", 15);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->visible[6]);
    EXPECT_EQ(layout->widths[0], 140);
    CPopupCustomerManage again(context_, CPopupCustomerManage::Mode::Manage);
    EXPECT_FALSE(again.listControl()->isColumnHidden(6));
}

TEST_F(ClientBookTest, ExportWritesTheShownClientsUnderExcel) {
    Start(Answer('S', kRows));
    CPopupCustomerManage dlg(context_, CPopupCustomerManage::Mode::Manage);
    dlg.GetCustomerList();
    boxes_.answers = {app::BoxAnswer::No};
    dlg.ExportList();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    const QString text = boxes_.shown[0].text;
    const QString prefix =
        QStringLiteral("데이터가 '%1Excel/거래처_1000_demo_").arg(QString::fromStdString(folder_.path()));
    EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path() + "Excel")) {
        ++files;
        EXPECT_EQ(std::filesystem::file_size(e.path()) > 100, true);
    }
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace clients
