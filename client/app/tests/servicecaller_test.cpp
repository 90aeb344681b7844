/*
 * Tests ServiceCaller::Call against a ScriptedPeer on a freshly connected handle. A success parses
 * its rows, a non-'S' status keeps its text but no rows and shows no box, and a transport failure
 * is reported once in the chosen FailureReport form. A null handle fails and is reported with the
 * Error icon. The fixture writes the peer's port into a temporary work folder and then connects.
 * TearDown disconnects and frees the handle if one is still held.
 */
#include <gtest/gtest.h>

#include "protocol/services.h"

#include "app/servicecaller.h"
#include "platform/cp949.h"
#include "scriptedpeer.h"
#include "testsupport.h"

namespace {

using testsupport::PeerReply;
using testsupport::RecordingBoxes;
using testsupport::ScriptedPeer;
using testsupport::TempWorkFolder;

// A logged-in handle on a scripted peer.
class ServiceCallerTest : public ::testing::Test {
  protected:
    // The peer's port goes into the work folder before the handle is created and connected.
    void Connect(ScriptedPeer& peer) {
        folder_.WriteServer(peer.port());
        handle_ = net_Init(0);
        ASSERT_NE(handle_, nullptr);
        // Both records start zeroed, and snprintf truncates to each field and terminates it.
        LoginInfo login{};
        SessionRecord session{};
        std::snprintf(login.version, sizeof login.version, "14031");
        std::snprintf(login.loginId, sizeof login.loginId, "demo");
        std::snprintf(login.password, sizeof login.password, "pw");
        std::snprintf(session.fields[1], sizeof session.fields[1], "1000");
        // net_Connect returns zero on failure; the library's message then explains why.
        ASSERT_NE(net_Connect(handle_, &login, &session, nullptr), 0) << net_GetErrorMsg(handle_);
    }
    // The failure test frees its own handles and sets handle_ to null, so this frees nothing
    // twice.
    void TearDown() override {
        if (handle_) {
            net_Disconnect(handle_);
            net_Free(handle_);
        }
    }

    TempWorkFolder folder_;
    RecordingBoxes boxes_;
    NetHandle handle_ = nullptr;
};

TEST_F(ServiceCallerTest, SendsThePacketAndParsesTheRowsOfASuccess) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const auto&) {
        // The second row has a single cell.
        return PeerReply{false, 'S', ScriptedPeer::Rows({{"10", platform::Cp949("서울")}, {"20"}})};
    });
    Connect(peer);
    app::ServiceCaller service(handle_, boxes_);
    const std::string request = "K1\x01" + platform::Cp949("강남") + "\x01";
    const app::ServiceReply reply = service.Call("CTest::Run", protocol::packet::kPlaceSearch, request);

    ASSERT_TRUE(reply.Succeeded());
    ASSERT_EQ(reply.rows.size(), 2u);
    EXPECT_EQ(reply.rows.row(0), (std::vector<std::string>{"10", platform::Cp949("서울")}));
    // Asking for two cells pads the short row with an empty string.
    EXPECT_EQ(reply.rows.row(1, 2), (std::vector<std::string>{"20", ""}));
    ASSERT_EQ(peer.Requests().size(), 1u);
    // kPlaceSearch goes out as packet type 13, with the request body untouched.
    EXPECT_EQ(peer.Requests()[0].type, 13);
    EXPECT_EQ(peer.Requests()[0].body, request);
    // A success shows no box.
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ServiceCallerTest, ARefusalKeepsItsTextButYieldsNoRows) {
    // The body is valid row text, but a status other than 'S' is never parsed into rows.
    const std::string rowsText = ScriptedPeer::Rows({{"10", "A"}});
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [&](std::size_t, const auto&) {
        return PeerReply{false, 'X', rowsText};
    });
    Connect(peer);
    app::ServiceCaller service(handle_, boxes_);
    const app::ServiceReply reply = service.Call("CTest::Run", protocol::packet::kBasicData,
                                                 "K1\x01"
                                                 "148\x01");
    EXPECT_TRUE(reply.delivered);
    EXPECT_FALSE(reply.Succeeded());
    EXPECT_EQ(reply.status, 'X');
    EXPECT_EQ(reply.text, rowsText);
    EXPECT_TRUE(reply.rows.empty());
    EXPECT_TRUE(boxes_.shown.empty()) << "a refusal is the screen's to report";
}

TEST_F(ServiceCallerTest, ATransportFailureIsReportedOnceInTheChosenForm) {
    struct Case {
        app::FailureReport report;
        QStringList expected;
    };
    // Each expected text ends with a newline, and Silent expects no box at all.
    const Case cases[] = {
        {app::FailureReport::ErrorWithRequest,
         {QStringLiteral("Error: CPopupPOI::GetPOIListByPlace K1\x01역삼\x01\n")}},
        {app::FailureReport::CouldNotFetch,
         {QStringLiteral("CPopupPOI::GetPOIListByPlace : 서버로 부터 데이타를 가지고 오지 못했습니다.\n")}},
        {app::FailureReport::Silent, {}},
    };
    for (const auto& c : cases) {
        // Each case on a fresh peer that hangs up at the request and then refuses the reconnect.
        ScriptedPeer peer(ScriptedPeer::SessionReply(),
                          [](std::size_t, const auto&) { return ScriptedPeer::HangUp(); });
        Connect(peer);
        // A fresh RecordingBoxes for each case, so one expected entry proves the failure was
        // reported exactly once.
        RecordingBoxes boxes;
        app::ServiceCaller service(handle_, boxes);
        const app::ServiceReply reply =
            service.Call("CPopupPOI::GetPOIListByPlace", protocol::packet::kPlaceSearch,
                         "K1\x01" + platform::Cp949("역삼") + "\x01", c.report);
        EXPECT_FALSE(reply.delivered);
        EXPECT_TRUE(reply.rows.empty());
        EXPECT_EQ(boxes.Texts(), c.expected);
        // The handle is freed within the loop and set to null, so the next case connects a new one
        // and TearDown finds nothing.
        net_Disconnect(handle_);
        net_Free(handle_);
        handle_ = nullptr;
    }
}

// With no handle the call fails as a transport failure and is reported with the defaults,
// ErrorWithRequest and BoxIcon::Error.
TEST(ServiceCaller, WithoutAHandleTheCallFailsAndIsReported) {
    RecordingBoxes boxes;
    app::ServiceCaller service(nullptr, boxes);
    EXPECT_FALSE(
        service.Call("CTab1Order::OnBnClickedButtonOrder", protocol::packet::kOrder, "K1\x01").delivered);
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("Error: CTab1Order::OnBnClickedButtonOrder K1\x01\n")});
    EXPECT_EQ(boxes.shown[0].icon, app::BoxIcon::Error);
}

}  // namespace
