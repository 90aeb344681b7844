/*
 * Drives core::ServerConnection against a ScriptedPeer, a local peer that answers the login and
 * then each request through a handler, and checks what the caller gets back and which boxes the
 * user sees. The fixture points a temporary work folder at the peer's port and logs in before each
 * test's call, with the boxes going to a RecordingBoxes. The cases cover a success parsed into
 * rows, a refusal kept as text, a transport failure in each FailureReport form, password masking
 * in failure text, a closed connection, and a window that keeps running but takes no input while a
 * call waits.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "core/serverconnection.h"
#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/login.h"
#include "protocol/services.h"
#include "scriptedpeer.h"
#include "testsupport.h"

namespace {

using testsupport::PeerReply;
using testsupport::RecordingBoxes;
using testsupport::ScriptedPeer;
using testsupport::TempWorkFolder;

// A connection logged in to a scripted peer.
class ServerConnectionTest : public ::testing::Test {
  protected:
    // Writes the peer's port into the work folder before connecting, then logs in with a fixed
    // version, id and password and "1000" in session field 1. A failed login is an EXPECT, not an
    // ASSERT: the test goes on, and LastError shows in the output.
    std::unique_ptr<core::ServerConnection> Connect(ScriptedPeer& peer, core::MessageBoxes& boxes) {
        folder_.WriteServer(peer.port());
        auto server = std::make_unique<core::ServerConnection>(boxes);
        LoginInfo login{};
        SessionRecord session{};
        std::snprintf(login.version, sizeof login.version, "14031");
        std::snprintf(login.loginId, sizeof login.loginId, "demo");
        std::snprintf(login.password, sizeof login.password, "pw");
        std::snprintf(session.fields[1], sizeof session.fields[1], "1000");
        EXPECT_TRUE(server->Connect(login, session)) << server->LastError();
        return server;
    }

    TempWorkFolder folder_;
    // Used by the tests that share the fixture; the transport-failure test makes its own per case
    // so each case's boxes start empty.
    RecordingBoxes boxes_;
};

TEST_F(ServerConnectionTest, SendsThePacketAndParsesTheRowsOfASuccess) {
    // SessionReply answers the login; the handler answers each later request with status 'S' and
    // two rows, the second holding a single field.
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const auto&) {
        return PeerReply{false, 'S', ScriptedPeer::Rows({{"10", platform::Cp949("서울")}, {"20"}})};
    });
    auto connection = Connect(peer, boxes_);
    core::Services& service = *connection;
    // Fields end in \x01 and Korean text travels in CP949, so the body the peer records can be
    // compared byte for byte with this string.
    const std::string request = "K1\x01" + platform::Cp949("강남") + "\x01";
    const core::ServiceReply reply = service.Call("CTest::Run", protocol::packet::kPlaceSearch, request);

    ASSERT_TRUE(reply.Succeeded());
    ASSERT_EQ(reply.rows.size(), 2u);
    EXPECT_EQ(reply.rows.row(0), (std::vector<std::string>{"10", platform::Cp949("서울")}));
    // row(1, 2) widens the one-field row to two columns, so its missing cell reads as an empty
    // string.
    EXPECT_EQ(reply.rows.row(1, 2), (std::vector<std::string>{"20", ""}));
    ASSERT_EQ(peer.Requests().size(), 1u);
    // kPlaceSearch goes out as frame type 13.
    EXPECT_EQ(peer.Requests()[0].type, 13);
    EXPECT_EQ(peer.Requests()[0].body, request);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ServerConnectionTest, ARefusalKeepsItsTextButYieldsNoRows) {
    // A refusal body that would parse as rows, to show that only a success is parsed.
    const std::string rowsText = ScriptedPeer::Rows({{"10", "A"}});
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [&](std::size_t, const auto&) {
        return PeerReply{false, 'X', rowsText};
    });
    auto connection = Connect(peer, boxes_);
    core::Services& service = *connection;
    const core::ServiceReply reply = service.Call("CTest::Run", protocol::packet::kBasicData,
                                                  "K1\x01"
                                                  "148\x01");
    // delivered says the reply arrived; with status 'X' the body stays whole in text and rows
    // stays empty.
    EXPECT_TRUE(reply.delivered);
    EXPECT_FALSE(reply.Succeeded());
    EXPECT_EQ(reply.status, 'X');
    EXPECT_EQ(reply.text, rowsText);
    EXPECT_TRUE(reply.rows.empty());
    EXPECT_TRUE(boxes_.shown.empty()) << "a refusal is the screen's to report";
}

TEST_F(ServerConnectionTest, ATransportFailureIsReportedOnceInTheChosenForm) {
    struct Case {
        core::FailureReport report;
        QStringList expected;
    };
    // The expected texts carry the request in UTF-8 though it went out in CP949; Silent expects no
    // box at all.
    const Case cases[] = {
        {core::FailureReport::ErrorWithRequest,
         {QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.\nError: "
                         "CPopupPOI::GetPOIListByPlace K1\x01역삼\x01\n")}},
        {core::FailureReport::CouldNotFetch,
         {QStringLiteral("CPopupPOI::GetPOIListByPlace : 서버로 부터 데이타를 가지고 오지 못했습니다.\n")}},
        {core::FailureReport::Silent, {}},
    };
    for (const auto& c : cases) {
        // Each case on a fresh peer that hangs up at the request and then refuses the reconnect.
        ScriptedPeer peer(ScriptedPeer::SessionReply(),
                          [](std::size_t, const auto&) { return ScriptedPeer::HangUp(); });
        RecordingBoxes boxes;
        auto connection = Connect(peer, boxes);
        const core::ServiceReply reply =
            connection->Call("CPopupPOI::GetPOIListByPlace", protocol::packet::kPlaceSearch,
                             "K1\x01" + platform::Cp949("역삼") + "\x01", c.report);
        EXPECT_FALSE(reply.delivered);
        EXPECT_TRUE(reply.rows.empty());
        // Texts gives one entry per box shown, so a one-string list means exactly one box.
        EXPECT_EQ(boxes.Texts(), c.expected);
    }
}

// Masking goes by packet code and field position, not content: kAccount hides the fifth field,
// kLogin the third (the digest), and kPlaceSearch nothing, even a field that holds the password
// text.
TEST(ServerConnection, TheFailureTextMasksThePasswordFieldsOfEachRequest) {
    const std::string digest = protocol::LoginDigest("A1B2C3D4E5", "demo", "secret-pw");
    const struct {
        std::uint16_t packetCode;
        std::string request;
        QString shown;
    } cases[] = {
        {protocol::packet::kAccount,
         protocol::BuildRequest({"K1", "1000", "C1", "demo", "secret-pw", platform::Cp949("퀵상사")}),
         QStringLiteral("K1\x01"
                        "1000\x01"
                        "C1\x01"
                        "demo\x01"
                        "****\x01"
                        "퀵상사\x01")},
        {protocol::packet::kLogin, protocol::BuildLoginRequest("1000", "demo", digest),
         QStringLiteral("1000\x01"
                        "demo\x01"
                        "****\x01")},
        {protocol::packet::kPlaceSearch, protocol::BuildRequest({"K1", "secret-pw"}),
         QStringLiteral("K1\x01"
                        "secret-pw\x01")},
    };
    // Streaming the packet code names the failing case in the output.
    for (const auto& c : cases)
        EXPECT_EQ(
            core::TransportErrorText("CTest::Run", c.packetCode, c.request),
            QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.\nError: CTest::Run ") +
                c.shown + QLatin1Char('\n'))
            << c.packetCode;
}

TEST(ServerConnection, AClosedConnectionFailsEveryCallAndReportsIt) {
    RecordingBoxes boxes;
    core::ServerConnection service(boxes);
    // A connection that never connected, closed twice; the second Close must be accepted too.
    service.Close();
    service.Close();
    EXPECT_FALSE(
        service.Call("CTab1Order::OnBnClickedButtonOrder", protocol::packet::kOrder, "K1\x01").delivered);
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.\nError: "
                                         "CTab1Order::OnBnClickedButtonOrder K1\x01\n")});
    // The failure box carries the error icon.
    EXPECT_EQ(boxes.shown[0].icon, core::BoxIcon::Error);
}

TEST_F(ServerConnectionTest, TheWindowKeepsRunningButTakesNoInputWhileARequestWaits) {
    ScriptedPeer peer(ScriptedPeer::SessionReply(), [](std::size_t, const auto&) {
        // The reply is held 400 ms, long enough for several ticks of the 30 ms timer.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return PeerReply{false, 'S', ScriptedPeer::Rows({{"1"}})};
    });
    auto connection = Connect(peer, boxes_);
    QLineEdit edit;
    QPushButton button;
    edit.show();
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });

    int ticks = 0;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Only the second tick acts, well inside the wait: it reads the cursor and sends keys and
        // a click that must be swallowed.
        if (++ticks != 2) return;
        cursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        QTest::keyClicks(&edit, QStringLiteral("abc"));
        QTest::mouseClick(&button, Qt::LeftButton);
    });
    timer.start();
    const auto reply = connection->Call("CTest::Run", protocol::packet::kClients, "K1\x01");
    timer.stop();

    EXPECT_TRUE(reply.Succeeded());
    // Three ticks or more show the event loop kept running during the call.
    EXPECT_GE(ticks, 3) << "timers (and painting) go on while the request waits";
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_EQ(edit.text(), QString()) << "keys typed during the wait are dropped, not delivered later";
    EXPECT_EQ(clicks, 0);
    // Running the queue once more proves the click was dropped rather than queued for later.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    // The wait cursor is removed once the call returns.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    EXPECT_EQ(edit.text(), QStringLiteral("abc")) << "input works again afterwards";
}

}  // namespace
