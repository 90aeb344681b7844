// The wire seen from raw sockets: greeting, bad frames, many clients at once, durability.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/frame.h"
#include "protocol/login.h"
#include "protocol/rowlist.h"
#include "rawclient.h"
#include "serverfixture.h"

namespace {

// OnEachEngine with INSTANTIATE_FOR_ENGINES at the end runs every case twice, once on sqlite and
// once on postgresql.
class ProtocolTest : public OnEachEngine<ServerFixture> {
  protected:
    // A fresh logged-in connection answers a basic-data request: the server is still serving.
    void ExpectServing() {
        // A new connection on each call shows the server still accepts clients after an earlier
        // one was closed. An ASSERT failure only returns from this helper, so callers go on and
        // report their own failures too.
        RawClient c(server_.port());
        auto login = c.Login("1000", "demo", "demo1234");
        ASSERT_TRUE(login);
        ASSERT_EQ(login->status, 'S');
        ASSERT_TRUE(c.SendFrame(11, protocol::BuildRequest({"K0000001", "148"})));
        auto reply = c.ReadFrame();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->type, 11);
        EXPECT_EQ(reply->status, 'S');
    }

    // Six digits plus the terminating NUL fit in the 8-byte buffer; used as both ends of a date
    // range, which limits the query to today.
    static std::string Today() {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[8];
        std::strftime(buf, sizeof buf, "%y%m%d", &tm);
        return buf;
    }
};

TEST_P(ProtocolTest, GreetingCarriesAFreshChallengeAndTheClientVersion) {
    // Two connections at once must get different challenges.
    RawClient a(server_.port()), b(server_.port());
    std::string ga = a.ReadGreeting(), gb = b.ReadGreeting();
    ASSERT_LE(ga.size(), protocol::kGreetingMax);
    auto pa = protocol::ParseGreeting(ga), pb = protocol::ParseGreeting(gb);
    ASSERT_TRUE(pa && pb);
    EXPECT_GE(pa->challenge.size(), 10u);
    // Each challenge character must lie in 0x21–0x7E: printable ASCII without space.
    for (char c : pa->challenge) EXPECT_TRUE(c > 0x20 && c < 0x7f);
    EXPECT_EQ(pa->serverVersion, "14031");
    EXPECT_NE(pa->challenge, pb->challenge);
}

TEST_P(ProtocolTest, BadFramesCloseOnlyTheirConnection) {
    // Builds a header with status 0 through the same codec the server uses, so each case breaks
    // only the part it names.
    auto header = [](std::uint8_t type, std::uint32_t length) {
        auto h = protocol::EncodeHeader({type, 0, length});
        return std::string(reinterpret_cast<const char*>(h.data()), h.size());
    };
    struct Case {
        const char* name;
        bool login;
        std::string bytes;
        bool refusalFirst;
    };
    // Swapping the header's first two bytes makes the magic wrong while the rest of the header
    // stays valid.
    std::string wrongMagic = header(11, 0);
    std::swap(wrongMagic[0], wrongMagic[1]);
    // refusalFirst marks the cases where the connection is not logged in: they expect an 'X' frame
    // before the close. The others expect the connection to close without a reply.
    const Case cases[] = {
        {"wrong magic", true, wrongMagic, false},
        {"oversized length", true, header(11, protocol::kMaxBodyLength + 1), false},
        {"request longer than any the client sends", true, header(26, 1024 * 1024), false},
        {"unknown type", true, header(99, 3) + "abc", false},
        {"service before login", false,
         header(11, 5) + "K\x01"
                         "148",
         true},
        {"malformed login", false, header(1, 4) + "1000", true},
        {"vanishing mid-frame", true, header(26, 400) + "K0000001\x01", false},
    };
    // Kept open until the end: a live neighbour must not notice anything.
    RawClient neighbour(server_.port());
    // Logged in under another id and kept open through every case; its reply at the end shows that
    // the broken connections did not disturb it.
    ASSERT_TRUE(neighbour.Login("1000", "demo2", "demo1234"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = std::make_unique<RawClient>(server_.port());
        if (c.login) {
            auto login = client->Login("1000", "demo", "demo1234");
            ASSERT_TRUE(login && login->status == 'S');
        } else {
            client->ReadGreeting();
        }
        ASSERT_TRUE(client->SendBytes(c.bytes));
        // The header promises 400 bytes but only a few follow. The client then closes, so there is
        // nothing to read and WaitClosed is skipped.
        if (std::string(c.name) == "vanishing mid-frame") {
            client.reset();
        } else {
            if (c.refusalFirst) {
                auto refusal = client->ReadFrame();
                ASSERT_TRUE(refusal);
                EXPECT_EQ(refusal->status, 'X');
            }
            // WaitClosed drains anything still on the way until end of stream, failing only if the
            // server keeps the connection open for the safety limit.
            EXPECT_TRUE(client->WaitClosed());
        }
        // After each case, a new client must still be served.
        ExpectServing();
    }
    ASSERT_TRUE(neighbour.SendFrame(12, "G\x01\x01"));
    auto banks = neighbour.ReadFrame();
    ASSERT_TRUE(banks);
    EXPECT_EQ(banks->status, 'S');
}

TEST_P(ProtocolTest, TwoHundredClientsLogInAtOnce) {
    constexpr int kClients = 200;
    std::vector<std::unique_ptr<RawClient>> clients;
    std::vector<std::string> challenges;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(server_.port()));
        // Checks that each connect succeeded; a connection the server failed to accept would fail
        // here.
        ASSERT_TRUE(clients.back()->connected()) << i;
    }
    // All connected before any logs in, so the server holds every one of them at the same time.
    for (auto& c : clients) {
        // Greetings are read and logins sent one client at a time, but replies are only read after
        // all 200 logins are sent.
        auto g = protocol::ParseGreeting(c->ReadGreeting());
        ASSERT_TRUE(g);
        ASSERT_TRUE(
            c->SendFrame(1, protocol::BuildLoginRequest(
                                "1000", "demo", protocol::LoginDigest(g->challenge, "demo", "demo1234"))));
    }
    int ok = 0;
    for (auto& c : clients) {
        auto reply = c->ReadFrame();
        if (reply && reply->status == 'S') ++ok;
    }
    EXPECT_EQ(ok, kClients);
    ExpectServing();
}

// Fills the same 43-field order template from the session as Orderer does, after asserting the
// login reply has 28 fields.
TEST_P(ProtocolTest, AKilledServerLosesNoAcknowledgedOrder) {
    RawClient c(server_.port());
    auto login = c.Login("1000", "demo", "demo1234");
    ASSERT_TRUE(login && login->status == 'S');
    auto session = protocol::SplitFields(login->body, '\x01');
    ASSERT_EQ(session.size(), 28u);
    std::vector<std::string> order(43);
    for (int i = 0; i < 3; ++i) order[i] = std::string(session[i]);
    order[7] = std::string(session[14]);
    order[18] = order[7];
    order[29] = "10", order[30] = "1", order[31] = "18801", order[32] = "0", order[33] = "0", order[34] = "1";
    order[35] = "3";
    constexpr int kOrders = 12;
    for (int i = 0; i < kOrders; ++i) {
        order[36] = "order " + std::to_string(i);
        ASSERT_TRUE(c.SendFrame(26, protocol::BuildRequest(order)));
        auto reply = c.ReadFrame();
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 'S') << platform::Cp949ToUtf8(reply->body);
    }
    // The server is killed outright and started again on the same database; the orders must come
    // back from storage.
    int status = server_.Stop(SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status));
    StartServer();

    RawClient after(server_.port());
    ASSERT_TRUE(after.Login("1000", "demo", "demo1234"));
    ASSERT_TRUE(
        after.SendFrame(27, protocol::BuildRequest({order[0], order[1], order[2], Today(), Today()})));
    std::size_t rows = 0;
    int card = 0;
    // Reads reply parts until the second field is "E". Each body holds two leading fields and then
    // a row list: the offset skips both fields and their two separators, e.g. fields "a" and "E"
    // give offset 1 + 1 + 2 = 4.
    for (;;) {
        auto part = after.ReadFrame();
        ASSERT_TRUE(part);
        ASSERT_EQ(part->status, 'S');
        auto fields = protocol::SplitFields(part->body, '\x01');
        ASSERT_GE(fields.size(), 3u);
        auto list = protocol::ParseRowList(
            std::string_view(part->body).substr(fields[0].size() + fields[1].size() + 2));
        rows += list.size();
        // Counts rows whose column 12 is not "0"; all 12 orders must count.
        for (std::size_t r = 0; r < list.size(); ++r) card += list.field(r, 12) != "0";
        if (fields[1] == "E") break;
    }
    EXPECT_EQ(rows, static_cast<std::size_t>(kOrders));
    EXPECT_EQ(card, kOrders) << "paid by card";
}

TEST_P(ProtocolTest, ReplyEchoesTheRequestType) {
    RawClient c(server_.port());
    ASSERT_TRUE(c.Login("1000", "demo", "demo1234"));
    // The place name goes out as CP949, and column 6 of the first row must convert back to the
    // same UTF-8 text.
    ASSERT_TRUE(c.SendFrame(13, protocol::BuildRequest({"C11153", "O96271", platform::Cp949("교대역")})));
    auto reply = c.ReadFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type, 13);
    EXPECT_EQ(reply->status, 'S');
    auto rows = protocol::ParseRowList(reply->body);
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(platform::Cp949ToUtf8(rows.field(0, 6)), "교대역");
}

TEST_P(ProtocolTest, TextsThatAreNotCp949AreRefusedAndTheServerGoesOnServing) {
    // A2 E8 is the pair on which the system's CP949 decoder loses its place.
    const std::string bad = "\xA2\xE8\x41";
    {
        RawClient c(server_.port());
        c.ReadGreeting();
        // A login frame whose first field starts with the bad pair must be refused with 'X'.
        ASSERT_TRUE(c.SendFrame(1, "\xA2\xE8\x01\x01\x01"));
        auto refusal = c.ReadFrame();
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->status, 'X');
    }
    ExpectServing();
    {
        RawClient c(server_.port());
        ASSERT_TRUE(c.Login("1000", "demo", "demo1234"));
        // With the bad pair inside a logged-in request, only the echoed type is checked; either
        // status passes, as long as the server goes on serving.
        ASSERT_TRUE(c.SendFrame(13, protocol::BuildRequest({"C11153", "O96271", bad})));
        auto reply = c.ReadFrame();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->type, 13);
    }
    ExpectServing();
}

TEST_P(ProtocolTest, StopSignalsEndTheServerCleanlyAndEveryRequestIsLogged) {
    // SIGINT stops the server the fixture started; SIGTERM stops one started again, and the counts
    // of 2 below need both runs' lines in the one server.log.
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        if (signal != SIGINT) StartServer();
        RawClient c(server_.port());
        auto login = c.Login("1000", "demo", "demo1234");
        ASSERT_TRUE(login && login->status == 'S');
        // This request is expected to be refused, so each run logs one type-11 'X' line.
        ASSERT_TRUE(c.SendFrame(11, protocol::BuildRequest({"K0000001", "999"})));
        auto refused = c.ReadFrame();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 'X');
        // The logged-in client is still connected and idle when the signal comes.
        int status = server_.Stop(signal);
        // A clean stop exits with status 0, not by the signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        EXPECT_TRUE(c.WaitClosed());
    }
    std::ifstream file(dir_.file("server.log"));
    std::stringstream log;
    log << file.rdbuf();
    const std::string text = log.str();
    // One line per request: peer, type, status letter, time taken.
    auto count = [&text](const std::string& pattern) {
        std::regex re(pattern);
        return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
    };
    EXPECT_EQ(count(R"(127\.0\.0\.1:\d+ type 1 status S \d+\.\d ms\n)"), 2) << text;
    EXPECT_EQ(count(R"(127\.0\.0\.1:\d+ type 11 status X \d+\.\d ms\n)"), 2) << text;
    // One " stopped" line per run shows both signals led to an orderly end.
    EXPECT_EQ(count(R"( stopped\n)"), 2) << text;
}

TEST_P(ProtocolTest, TheLogNeverHoldsAPassword) {
    {
        RawClient c(server_.port());
        auto login = c.Login("1000", "demo", "demo1234");
        ASSERT_TRUE(login && login->status == 'S');
        // A 27-field type-21 request carrying a new password, then the same request one field
        // shorter carrying another; each is sent whatever its reply.
        std::vector<std::string> update(27, "");
        update[0] = "K0000001", update[1] = "1000", update[3] = "demo", update[4] = "new-secret-77";
        update[25] = update[26] = "N";
        ASSERT_TRUE(c.SendFrame(21, protocol::BuildRequest(update)));
        ASSERT_TRUE(c.ReadFrame());
        update.pop_back();
        update[4] = "other-secret-88";
        ASSERT_TRUE(c.SendFrame(21, protocol::BuildRequest(update)));
        ASSERT_TRUE(c.ReadFrame());
    }
    server_.Stop(SIGTERM);
    std::ifstream file(dir_.file("server.log"));
    std::stringstream log;
    log << file.rdbuf();
    const std::string text = log.str();
    EXPECT_NE(text.find(" type 21 status "), std::string::npos) << text;
    // The log must show type-21 requests but neither the new passwords nor the login password.
    for (const char* secret : {"demo1234", "new-secret-77", "other-secret-88"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
}

INSTANTIATE_FOR_ENGINES(ProtocolTest);

}  // namespace
