// 일괄 접수 against a scripted server: a mixed file in every encoding checked before anything is sent,
// only ready rows sent, each ending with the server's answer, a lost reply never sent again (not even
// after the file is opened again or its results imported), a place the user chose kept for its row, a
// cancel between rows, and the window's names and refusals.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "batch/batchimport.h"
#include "batch/batchimportwindow.h"
#include "batch/csvsheet.h"
#include "order/ordertab.h"
#include "order/placesearchdialog.h"
#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/services.h"
#include "shell/mainwindow.h"
#include "shell/tabcontrol.h"
#include "testsupport.h"
#include "xlsxwriter.h"

namespace batch {
namespace {

using platform::Cp949;
using testsupport::PeerReply;
using testsupport::PeerRequest;
using testsupport::ScriptedPeer;
using testsupport::WaitUntil;

// A place-search result row as the scripted server sends it: the place code is its third field and
// the place name its seventh, and the other fields are the same for every place.
std::vector<std::string> Place(const char* code, const char* name) {
    return {"1", Cp949("동"), code,  Cp949("서울특별시"), Cp949("서초구"), Cp949("서초동"), Cp949(name),
            "",  "127.0",     "37.5"};
}

// The field of a request body, from 1.
std::string Field(const std::string& body, std::size_t n) {
    // For a body of a, b and c joined by byte 0x01 and n = 2, the loop leaves start at 2 and the
    // result is b; the last field has no separator after it, so find gives npos and substr takes
    // the rest.
    std::size_t start = 0;
    for (std::size_t i = 1; i < n; ++i) start = body.find('\x01', start) + 1;
    return body.substr(start, body.find('\x01', start) - start);
}

const std::vector<std::vector<std::string>> kMixedRows = {
    {"도착지", "도착지회사명", "차량종류", "지불유형", "물품명", "비고"},
    {"교대역", "미래전자", "오토바이", "현금", "서류", ""},  // 2: one place
    {"역삼", "한빛상회", "다마스", "카드", "박스", "2층"},   // 3: two places
    {},                                                      // 4: blank
    {"없는곳", "푸른약국", "오토바이", "현금", "", ""},      // 5: no place
    {"강남역", "대한인쇄", "트럭", "현금", "", ""},          // 6: unknown vehicle
    {"강남역", "대한인쇄", "오토바이", "외상", "", ""},      // 7: unknown payment
    {"강남역", "", "오토바이", "", "꽃", ""},                // 8: one place
    {"", "", "", "", "", ""},                                // 9: blank cells
};

// Each test starts the scripted server through StartServer and reads what it was sent through
// Sent; the scripted order replies and the hold flag are shared with the server's handler.
class BatchWindowTest : public testsupport::ScreenFixture {
  protected:
    // Place searches answered by their text; orders as `orders` says, in turn (then accepted).
    void StartServer(std::vector<PeerReply> orders = {}) {
        // Stored before Start so the handler already finds the scripted replies when the first
        // order arrives.
        orders_ = std::move(orders);
        Start(
            [this](std::size_t, const PeerRequest& request) {
                if (request.type == protocol::frametype::kPlaceSearch) {
                    // Field 3 of a place search carries the searched text, still in CP949.
                    const std::string text = Field(request.body, 3);
                    if (text == Cp949("교대역"))
                        return PeerReply{false, 'S', ScriptedPeer::Rows({Place("P200", "교대역")})};
                    if (text == Cp949("강남역"))
                        return PeerReply{false, 'S', ScriptedPeer::Rows({Place("P300", "강남역")})};
                    if (text == Cp949("역삼"))
                        return PeerReply{
                            false, 'S',
                            ScriptedPeer::Rows({Place("P401", "역삼역"), Place("P402", "역삼동주민센터")})};
                    // Any other text finds nothing, which gives row 5 its 찾을 수 없음 state.
                    return PeerReply{false, 'S', ScriptedPeer::Rows({})};
                }
                if (request.type == protocol::frametype::kOrder) {
                    // Held back while the test does something between sending and answer (a bounded wait).
                    for (int waited = 0; held_ && waited < testsupport::kWaitMs; waited += 5)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    // Counting and picking the reply happen under the lock, so each order takes
                    // its own slot in orders_.
                    std::lock_guard lock(mutex_);
                    const std::size_t n = ordersSeen_++;
                    if (n < orders_.size()) return orders_[n];
                    // Orders past the script are accepted with number 7000 plus their count: the
                    // third order of a test (n = 2) gets 7002.
                    return PeerReply{false, 'S', ScriptedPeer::Rows({{std::to_string(7000 + n)}})};
                }
                // Every other request type gets an empty success reply.
                return PeerReply{false, 'S', ""};
            },
            {{13, Cp949("현금")}, {15, "P100"}, {21, Cp949("역삼역")}});
        // The tables name no 트럭 vehicle and no 외상 payment, which puts rows 6 and 7 in 오류; 다마스 maps
        // to 18802 and 카드 to 3, the codes the second order must carry.
        tables_.Set(core::BasicTable::RouteType, Table({{"1", "편도"}, {"2", "왕복"}}));
        tables_.Set(core::BasicTable::VehicleType, Table({{"18801", "오토바이"}, {"18802", "다마스"}}));
        tables_.Set(core::BasicTable::GoodsType, Table({{"1", "서류"}, {"5", "꽃"}}));
        tables_.Set(core::BasicTable::PaymentType, Table({{"1", "현금"}, {"3", "카드"}}));
    }
    // Requests of one frame type in the order the peer recorded them; the count keeps growing
    // across imports within one test.
    std::vector<PeerRequest> Sent(std::uint8_t type) const {
        std::vector<PeerRequest> out;
        for (const auto& r : peer_->Requests())
            if (r.type == type) out.push_back(r);
        return out;
    }
    std::string WriteCsv(const std::string& name, const std::vector<std::vector<std::string>>& rows,
                         SheetEncoding encoding) const {
        // Only Utf8WithBom starts with the three BOM bytes; an empty row is written as a bare
        // CRLF, so the file holds a blank line there.
        std::string text = encoding == SheetEncoding::Utf8WithBom ? "\xEF\xBB\xBF" : "";
        for (const auto& row : rows) text += Encode(row.empty() ? "\r\n" : CsvLine(row), encoding);
        const std::string path = folder_.path() + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Passes once the import has finished checking, or fails after WaitUntil's bounded wait.
    static bool Checked(BatchImport& import) {
        return WaitUntil([&] { return import.phase() == BatchImport::Phase::Checked; });
    }
    // Used after sending: passes when the phase reads Checked again, and on timeout reports each
    // row's number and state so a stuck row can be seen.
    static bool Sent(BatchImport& import) {
        const bool done = WaitUntil([&] { return import.phase() == BatchImport::Phase::Checked; });
        if (!done)
            for (const auto& [n, s] : States(import)) ADD_FAILURE() << "row " << n << " " << s;
        return done;
    }
    static std::vector<std::pair<int, std::string>> States(const BatchImport& import) {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& row : import.rows()) out.emplace_back(row.number, StateText(row.state));
        return out;
    }
    // Turns a file row number into an index into rows(); an unknown number fails the test and
    // still returns 0 so the caller has an index to use.
    std::size_t Row(const BatchImport& import, int number) const {
        for (std::size_t i = 0; i < import.rows().size(); ++i)
            if (import.rows()[i].number == number) return i;
        ADD_FAILURE() << "no row " << number;
        return 0;
    }

    // Guards orders_ and ordersSeen_, which the handler touches for each order.
    std::mutex mutex_;
    // Atomic because the test thread sets it while the handler polls it on the peer's side.
    std::atomic<bool> held_{false};
    std::vector<PeerReply> orders_;
    // Orders answered so far; it picks the scripted reply and the default order number.
    std::size_t ordersSeen_ = 0;
};

// Four files with the same rows, one per CSV encoding plus xlsx, must check out to the same
// states, and sending is never started.
TEST_F(BatchWindowTest, MixedFileInEveryEncodingIsCheckedBeforeAnythingIsSent) {
    StartServer();
    const std::vector<std::pair<int, std::string>> expected = {
        {2, "준비"}, {3, "선택 필요"}, {5, "찾을 수 없음"}, {6, "오류"}, {7, "오류"}, {8, "준비"}};
    const std::string xlsx = folder_.path() + "mixed.xlsx";
    ASSERT_TRUE(batchtest::WriteXlsx(xlsx, kMixedRows));
    const std::vector<std::string> files = {WriteCsv("cp949.csv", kMixedRows, SheetEncoding::Cp949),
                                            WriteCsv("bom.csv", kMixedRows, SheetEncoding::Utf8WithBom),
                                            WriteCsv("utf8.csv", kMixedRows, SheetEncoding::Utf8), xlsx};
    // Search count before each file, so each file is judged only by the searches it added.
    std::size_t searches = 0;
    for (const std::string& file : files) {
        BatchImport import(server_, session_, tables_);
        ASSERT_TRUE(import.Open(file)) << import.error();
        ASSERT_TRUE(Checked(import)) << file;
        EXPECT_EQ(States(import), expected) << file;
        EXPECT_EQ(import.columns().unknown, std::vector<std::string>{"비고"}) << file;
        // An error reason names the column and the value that was not found in the tables.
        EXPECT_NE(import.rows()[Row(import, 6)].reason.find("차량종류 '트럭'"), std::string::npos);
        EXPECT_NE(import.rows()[Row(import, 7)].reason.find("지불유형 '외상'"), std::string::npos);
        // Row 3's reason gives the number of candidates the 역삼 search returned.
        EXPECT_NE(import.rows()[Row(import, 3)].reason.find("2곳 중에서"), std::string::npos);
        // One search per place text, however many rows name it; rows in error need none.
        EXPECT_EQ(Sent(protocol::frametype::kPlaceSearch).size() - searches, 4u) << file;
        searches = Sent(protocol::frametype::kPlaceSearch).size();
    }
    EXPECT_TRUE(Sent(protocol::frametype::kOrder).empty());
}

// The first order is accepted as 5001 and the second refused with the server's text, which becomes
// that row's reason.
TEST_F(BatchWindowTest, OnlyReadyRowsGoOutAndEachEndsWithTheServersAnswer) {
    StartServer({PeerReply{false, 'S', ScriptedPeer::Rows({{"5001"}})},
                 PeerReply{false, 'E', Cp949("도착지 정보를 확인하세요")}});
    BatchImportWindow window(context_);
    window.show();
    EXPECT_TRUE(testsupport::UnnamedControls(&window).empty());
    ASSERT_TRUE(window.OpenFile(WriteCsv("orders.csv", kMixedRows, SheetEncoding::Cp949)));
    ASSERT_TRUE(Checked(window.import()));
    window.RefreshNow();
    // Six rows are shown: the two blank lines are left out.
    EXPECT_EQ(window.list().shownCount(), 6u);

    // The user picks the second place for row 3, and leaves row 8 out.
    testsupport::OnNextModal<order::PlaceSearchDialog>([](order::PlaceSearchDialog* poi) {
        testsupport::WhenReady(
            poi, [poi] { return poi->list().shownCount() == 2; }, [poi] { poi->Choose(1); });
    });
    window.ChoosePlaceForRow(Row(window.import(), 3));
    EXPECT_EQ(window.import().rows()[Row(window.import(), 3)].state, RowState::Ready);
    // An excluded row keeps its 준비 state but is not sent.
    window.import().SetExcluded(Row(window.import(), 8), true);

    window.button(QStringLiteral("접수"))->click();
    ASSERT_TRUE(Sent(window.import()));
    const auto orders = Sent(protocol::frametype::kOrder);
    // Only rows 2 and 3 go out: rows 5 to 7 are not ready and row 8 is excluded.
    ASSERT_EQ(orders.size(), 2u);
    // Body fields checked: 19 the place code, 27 the company, 38 the goods name, and for the
    // second order 32 the vehicle code and 36 the payment code.
    EXPECT_EQ(Field(orders[0].body, 19), "P200");
    EXPECT_EQ(Field(orders[0].body, 27), Cp949("미래전자"));
    EXPECT_EQ(Field(orders[0].body, 38), Cp949("서류"));
    EXPECT_EQ(Field(orders[1].body, 19), "P402");
    EXPECT_EQ(Field(orders[1].body, 32), "18802");
    EXPECT_EQ(Field(orders[1].body, 36), "3");

    const auto& rows = window.import().rows();
    EXPECT_EQ(StateText(rows[Row(window.import(), 2)].state), std::string("접수됨"));
    EXPECT_EQ(rows[Row(window.import(), 2)].reason, "주문번호 5001");
    EXPECT_EQ(StateText(rows[Row(window.import(), 3)].state), std::string("거절"));
    EXPECT_EQ(rows[Row(window.import(), 3)].reason, "도착지 정보를 확인하세요");
    EXPECT_EQ(StateText(rows[Row(window.import(), 8)].state), std::string("준비"));
    window.RefreshNow();
    // Progress counts only the two rows sent, so the excluded row adds to neither value nor
    // maximum.
    EXPECT_EQ(window.progressBar()->value(), 2);
    EXPECT_EQ(window.progressBar()->maximum(), 2);
    EXPECT_TRUE(window.rateLabel()->text().startsWith(QStringLiteral("접수 초당")));
    EXPECT_TRUE(window.summaryLabel()->text().contains(QStringLiteral("접수됨 1")));
    EXPECT_TRUE(window.summaryLabel()->text().contains(QStringLiteral("제외 1")));
}

TEST_F(BatchWindowTest, ALostReplyIsToBeCheckedAndNeverSentAgain) {
    // The second order's connection is dropped before any reply, so row 3's outcome is unknown.
    StartServer({PeerReply{false, 'S', ScriptedPeer::Rows({{"5001"}})}, ScriptedPeer::DropConnection()});
    const std::vector<std::vector<std::string>> rows = {
        {"도착지", "물품명"}, {"교대역", "서류"}, {"교대역", "서류"}, {"강남역", "꽃"}};
    const std::string file = WriteCsv("orders.csv", rows, SheetEncoding::Utf8);
    {
        BatchImport import(server_, session_, tables_);
        QString stopped;
        QObject::connect(&import, &BatchImport::stopped, [&](const QString& why) { stopped = why; });
        ASSERT_TRUE(import.Open(file));
        ASSERT_TRUE(Checked(import));
        ASSERT_TRUE(import.StartSending());
        ASSERT_TRUE(Sent(import));
        // Row 3 went out without an answer and is marked 확인 필요; sending stops there, so row 4
        // stays 준비.
        EXPECT_EQ(States(import),
                  (std::vector<std::pair<int, std::string>>{{2, "접수됨"}, {3, "확인 필요"}, {4, "준비"}}));
        EXPECT_TRUE(stopped.contains(QStringLiteral("응답을 받지 못해"))) << stopped.toStdString();
        ASSERT_EQ(Sent(protocol::frametype::kOrder).size(), 2u);
    }
    // The same file opened again: what went out stays as it was, and only the rest goes.
    {
        BatchImport import(server_, session_, tables_);
        ASSERT_TRUE(import.Open(file));
        ASSERT_TRUE(Checked(import));
        // The states come back with the file, so row 3 is not ready and will not be sent again.
        EXPECT_EQ(States(import),
                  (std::vector<std::pair<int, std::string>>{{2, "접수됨"}, {3, "확인 필요"}, {4, "준비"}}));
        ASSERT_TRUE(import.StartSending());
        ASSERT_TRUE(Sent(import));
        // Only row 4 goes out; as the third order it is accepted as 7002 and carries 강남역's code
        // P300.
        EXPECT_EQ(Sent(protocol::frametype::kOrder).size(), 3u);
        EXPECT_EQ(Field(Sent(protocol::frametype::kOrder)[2].body, 19), "P300");
        ASSERT_TRUE(import.SaveResults(folder_.path() + "results.csv"));
    }
    // The results file: the original columns plus 결과 and 사유, and importing it sends nothing again.
    std::ifstream in(folder_.path() + "results.csv", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The results file keeps the header's columns, adds 결과 and 사유 after them, and ends lines with
    // CRLF.
    EXPECT_EQ(saved.substr(0, saved.find("\r\n")), "도착지,물품명,결과,사유");
    EXPECT_NE(saved.find("교대역,서류,접수됨,주문번호 5001\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("강남역,꽃,접수됨,주문번호 7002\r\n"), std::string::npos) << saved;
    BatchImport again(server_, session_, tables_);
    ASSERT_TRUE(again.Open(folder_.path() + "results.csv"));
    ASSERT_TRUE(Checked(again));
    // Read back, 결과 restores each row's state; nothing is ready, so StartSending refuses and the
    // order count stays at 3.
    EXPECT_EQ(States(again),
              (std::vector<std::pair<int, std::string>>{{2, "접수됨"}, {3, "확인 필요"}, {4, "접수됨"}}));
    EXPECT_FALSE(again.StartSending());
    EXPECT_EQ(Sent(protocol::frametype::kOrder).size(), 3u);
}

TEST_F(BatchWindowTest, APlaceTheUserChoseIsKeptForThatRowWhenTheFileIsOpenedAgain) {
    StartServer();
    // Both rows search the same text, yet a choice made for one row must not carry over to the
    // other.
    std::vector<std::vector<std::string>> rows = {{"도착지", "물품명"}, {"역삼", "서류"}, {"역삼", "박스"}};
    const std::string file = WriteCsv("orders.csv", rows, SheetEncoding::Utf8);
    {
        BatchImport import(server_, session_, tables_);
        ASSERT_TRUE(import.Open(file));
        ASSERT_TRUE(Checked(import));
        ASSERT_EQ(import.rows()[0].destination.candidates.size(), 2u);
        import.ChoosePlace(0, false, import.rows()[0].destination.candidates[1]);
        EXPECT_EQ(States(import), (std::vector<std::pair<int, std::string>>{{2, "준비"}, {3, "선택 필요"}}));
    }
    {
        BatchImport import(server_, session_, tables_);
        ASSERT_TRUE(import.Open(file));
        ASSERT_TRUE(Checked(import));
        EXPECT_EQ(States(import), (std::vector<std::pair<int, std::string>>{{2, "준비"}, {3, "선택 필요"}}));
        // Only row 2 is ready, so one order goes out with the remembered place.
        ASSERT_TRUE(import.StartSending());
        ASSERT_TRUE(Sent(import));
        ASSERT_EQ(Sent(protocol::frametype::kOrder).size(), 1u);
        EXPECT_EQ(Field(Sent(protocol::frametype::kOrder)[0].body, 19), "P402");
    }
    // A row changed in the file is another row: its place is asked for again.
    rows[2][1] = "꽃";
    rows.push_back({"역삼", "서류"});
    BatchImport changed(server_, session_, tables_);
    ASSERT_TRUE(changed.Open(WriteCsv("orders.csv", rows, SheetEncoding::Utf8)));
    ASSERT_TRUE(Checked(changed));
    EXPECT_EQ(States(changed),
              (std::vector<std::pair<int, std::string>>{{2, "접수됨"}, {3, "선택 필요"}, {4, "선택 필요"}}));
}

TEST_F(BatchWindowTest, CancelStopsBetweenRows) {
    StartServer();
    BatchImportWindow window(context_);
    ASSERT_TRUE(window.OpenFile(
        WriteCsv("orders.csv", {{"도착지"}, {"교대역"}, {"강남역"}, {"교대역"}}, SheetEncoding::Cp949)));
    ASSERT_TRUE(Checked(window.import()));
    // 취소 pressed while the first order waits for its answer: the window takes the click, and nothing
    // goes out after that order.
    held_ = true;
    // held_ keeps the first order's answer back, so the cancel click lands while sending is under
    // way.
    window.SendOrders();
    ASSERT_TRUE(WaitUntil([&] { return Sent(protocol::frametype::kOrder).size() == 1; }));
    window.RefreshNow();
    ASSERT_TRUE(window.button(QStringLiteral("취소"))->isEnabled());
    window.button(QStringLiteral("취소"))->click();
    // Released only after the click, so the first order's answer arrives once the cancel is
    // already set.
    held_ = false;
    ASSERT_TRUE(Sent(window.import()));
    EXPECT_EQ(Sent(protocol::frametype::kOrder).size(), 1u);
    // The order that was out still ends with its answer; the rest stay 준비.
    EXPECT_EQ(States(window.import()),
              (std::vector<std::pair<int, std::string>>{{2, "접수됨"}, {3, "준비"}, {4, "준비"}}));
    EXPECT_TRUE(boxes_.Texts().back().startsWith(QStringLiteral("취소했습니다")));
}

TEST_F(BatchWindowTest, AFileWithoutARequiredColumnIsRefusedByName) {
    StartServer();
    BatchImportWindow window(context_);
    // The header has 출발지 but no 도착지, so the file is refused with the missing column named, before
    // any request reaches the peer.
    EXPECT_FALSE(window.OpenFile(
        WriteCsv("orders.csv", {{"출발지", "물품명"}, {"교대역", "서류"}}, SheetEncoding::Utf8)));
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_TRUE(boxes_.shown.back().text.contains(QStringLiteral("'도착지'")));
    EXPECT_TRUE(peer_->Requests().empty());

    // The template has every column and reads back with none missing and none unknown.
    ASSERT_TRUE(window.SaveTemplateTo(folder_.path() + "template.csv"));
    BatchImport import(server_, session_, tables_);
    ASSERT_TRUE(import.Open(folder_.path() + "template.csv"));
    EXPECT_TRUE(import.columns().unknown.empty());
    // The template has exactly kTemplateColumns headers and no data rows.
    EXPECT_EQ(import.headers().size(), kTemplateColumns);
    EXPECT_TRUE(import.rows().empty());
}

}  // namespace
}  // namespace batch

namespace batch {
namespace {

using BatchFromOrderTabTest = testsupport::LoginFixture;

TEST_F(BatchFromOrderTabTest, TheOrderTabsButtonOpensOneBatchWindowThatGoesWithTheMainWindow) {
    // Requests other than the login get an empty row set.
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const PeerRequest&) {
        return PeerReply{false, 'S', ScriptedPeer::Rows({})};
    });
    auto main = std::make_unique<shell::MainWindow>(boxes_, folder_.path());
    LogIn(peer, *main);
    main->FinishLogin();
    main->show();
    auto* orderTab = qobject_cast<order::OrderTab*>(main->tabControl()->widget(0));
    ASSERT_NE(orderTab, nullptr);
    QPushButton* button = orderTab->button(QStringLiteral("일괄 접수"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->toolTip().isEmpty());

    button->click();
    auto* window = qobject_cast<BatchImportWindow*>(main->batchImportWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("일괄 접수"));
    EXPECT_TRUE(testsupport::UnnamedControls(window).empty());
    // A second click reuses the open window instead of making another.
    button->click();
    EXPECT_EQ(main->batchImportWindow(), window);

    // QPointer clears itself when the window is destroyed, so destroying the main window must take
    // the batch window with it.
    QPointer<QWidget> alive(window);
    main.reset();
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace batch
