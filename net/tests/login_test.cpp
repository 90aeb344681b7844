// The greeting, the digest and the login reply against a scripted peer.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "messages.h"
#include "net_fixture.h"
#include "net_probe.h"
#include "platform/cp949.h"
#include "platform/errtext.h"
#include "protocol/fields.h"
#include "protocol/login.h"

namespace znet::test {
namespace {

// Turns UTF-8 expectations into CP949, the encoding the connection object keeps its messages in.
std::string Cp(const std::string& utf8) {
    return platform::Cp949(utf8);
}

using Login = NetFixture;

// One connect sends exactly one frame, of type 1 with status 0, and fills the session from the
// peer's reply.
TEST_F(Login, SendsTheChallengeDigestBehindTheBranchCode) {
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net)) << net.ErrorMessage();
    auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    // Spelled out in full rather than through LoginDigest, so the exact join of challenge, user
    // and password with their separators and fixed text is pinned down.
    const std::string digest =
        protocol::Md5Hex("A1B2C3D4E5^user01#secret$A1B2C3D4E5&Server.Tessaro^A1B2C3D4E5");
    EXPECT_EQ(frames[0].type, 1);
    EXPECT_EQ(frames[0].status, 0);
    // Branch code, user and digest, each closed by a 0x01 byte.
    EXPECT_EQ(frames[0].body, "BR07\x01user01\x01" + digest + "\x01");
    EXPECT_TRUE(net.IsConnected());
    EXPECT_STREQ(session.fields[0], "F1");
    EXPECT_STREQ(session.fields[27], "F28");
}

TEST_F(Login, ShortSessionTextKeepsTheRemainingFieldsAndLongFieldsAreCut) {
    std::string longField(600, 'a');
    longField[510] = '\xB0';  // a double-byte character across the limit must not be split
    longField[511] = '\xA1';
    // Field 1 is empty between two 0x01 bytes and field 2 is 600 bytes long. The reply ends after
    // field 2.
    peer.loginText = "K1\x01\x01" + longField + "\x01";
    peer.Start();
    std::strcpy(session.fields[3], "kept");
    CNet net;
    ASSERT_TRUE(LogIn(net));
    EXPECT_STREQ(session.fields[0], "K1");
    EXPECT_STREQ(session.fields[1], "");
    // The pair at 510 and 511 would cross the limit, so the cut falls before its lead byte and
    // leaves exactly 510 bytes.
    EXPECT_EQ(std::string(session.fields[2]), std::string(510, 'a'));
    EXPECT_STREQ(session.fields[3], "kept");
}

// One refused login: the greeting the peer sends, its login reply status, the expected code and
// message, and whether a login frame must have gone out.
struct Refusal {
    const char* name;
    std::string greeting;
    std::uint8_t loginStatus;
    int code;
    std::string message;
    bool loginSent;
};

TEST_F(Login, EachRefusalLeavesItsErrorAndClosesTheSocket) {
    const std::string serverText = Cp("비밀번호가 틀렸습니다.");
    // A nine-byte greeting counts as no response, just like an empty one. The M and X refusals
    // carry the server's own text, and only these two get as far as sending the login.
    const Refusal cases[] = {
        {"nine-byte greeting",
         std::string("A1B2\x01"
                     "1403",
                     9),
         'S', NET_ERR_NO_RESPONSE, Cp(kMsgNoResponse), false},
        {"no greeting at all", "", 'S', NET_ERR_NO_RESPONSE, Cp(kMsgNoResponse), false},
        {"greeting without 0x01", "A1B2C3D4E5 14031", 'S', NET_ERR_INVALID_DATA, Cp(kMsgBadGreeting), false},
        {"other server version", protocol::BuildGreeting(kChallenge, "14032"), 'S', NET_ERR_VERSION,
         Cp(kMsgVersion), false},
        {"refused with M", protocol::BuildGreeting(kChallenge, "14031"), 'M', NET_ERR_LOGIN_MESSAGE,
         serverText, true},
        {"refused with X", protocol::BuildGreeting(kChallenge, "14031"), 'X', NET_ERR_LOGIN_REFUSED,
         serverText, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own peer with the settings file pointed at it, so it sees a fresh
        // count of connections.
        ScriptPeer p;
        p.greeting = c.greeting;
        p.loginStatus = c.loginStatus;
        p.loginText = serverText;
        p.Start();
        dir.WriteIni("127.0.0.1", p.Port());
        CNet net;
        EXPECT_FALSE(LogIn(net));
        EXPECT_FALSE(net.IsConnected());
        EXPECT_EQ(net.ErrorNo(), c.code);
        EXPECT_EQ(net.ErrorMessage(), c.message);
        // The peer sees the end of the connection: the socket was closed, and nothing went out early.
        ASSERT_TRUE(p.WaitFor([&] { return p.EndedConnections().size() == 1; }));
        EXPECT_EQ(p.Frames().size(), c.loginSent ? 1u : 0u);
        if (!c.loginSent) {
            // Zero bytes reached the peer on that connection: the client hung up before writing
            // anything.
            EXPECT_EQ(p.EndedConnections()[0], 0u);
        }
    }
}

// With no client version, even the greeting's 99999 is accepted.
TEST_F(Login, EmptyClientVersionSkipsTheCheck) {
    peer.greeting = protocol::BuildGreeting(kChallenge, "99999");
    peer.Start();
    login.version[0] = '\0';
    CNet net;
    EXPECT_TRUE(LogIn(net)) << net.ErrorMessage();
}

TEST_F(Login, ConnectFailuresCarryTheSystemText) {
    ScriptPeer closed;  // its port is taken but nobody listens after this
    int port = closed.Port();
    closed.Stop();
    struct Case {
        const char* name;
        const char* ip;
        int port;
        int code;
    } cases[] = {{"refused", "127.0.0.1", port, ECONNREFUSED},
                 {"not an address", "no.such.host", port, EINVAL},
                 {"port out of range", "127.0.0.1", 70000, EINVAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the settings file before connecting. An unresolvable name and a port
        // above 65535 both end in EINVAL.
        dir.WriteIni(c.ip, c.port);
        CNet net;
        EXPECT_FALSE(LogIn(net));
        EXPECT_EQ(net.ErrorNo(), c.code);
        EXPECT_EQ(net.ErrorMessage(), Cp(kMsgConnectFailed) + Cp(platform::SystemText(c.code)));
    }
}

TEST_F(Login, SocketCreationFailureCarriesTheSystemText) {
    CNet net;  // its own descriptors exist before the limit
    CNetProbe probe(net);
    // The peer is never started, because the connect is expected to fail before any socket exists.
    ServerAddress address{"127.0.0.1", peer.Port()};
    const std::string expected = Cp(kMsgSocketFailed) + Cp(platform::SystemText(EMFILE));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // Opening and closing one file finds the lowest free descriptor. If that is 7, a soft limit of
    // 7 allows only 0 to 6, all of them open, so the next socket gets EMFILE.
    const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowest);  // no new descriptor fits any more
    // Only the connect runs under the limit: reading the settings file would fail first, and so would
    // the sanitizers' own checks of the test code.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const bool ok = probe.TcpConnect(address);
    // The limit is restored before any expectation runs, so a failing check does not leave the
    // process short of descriptors.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(net.ErrorNo(), EMFILE);
    EXPECT_EQ(net.ErrorMessage(), expected);
}

TEST_F(Login, ConnectedHandleConnectsWithoutTraffic) {
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    // Connecting an already connected handle succeeds at once and sends nothing, whether it is
    // given nulls or new data and another server.
    EXPECT_TRUE(net.Connect(nullptr, nullptr, nullptr));
    EXPECT_TRUE(net.Connect(&login, &session, "10.9.9.9"));
    EXPECT_EQ(peer.Frames().size(), 1u);
    EXPECT_EQ(peer.EndedConnections().size(), 0u);
}

TEST_F(Login, DisconnectThenConnectWithNothingLogsInWithTheStoredData) {
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    net.Disconnect();
    EXPECT_FALSE(net.IsConnected());
    ASSERT_TRUE(peer.WaitFor([&] { return peer.EndedConnections().size() == 1; }));
    // Null arguments reuse the login and session stored by the first connect.
    ASSERT_TRUE(net.Connect(nullptr, nullptr, nullptr)) << net.ErrorMessage();
    auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 2u);
    // The second frame arrived on a new connection, which the peer numbers 1.
    EXPECT_EQ(frames[1].connection, 1);
    // The stored session carries the reply's field 2 ("F2") as the branch code now.
    const std::string digest = protocol::LoginDigest(kChallenge, "user01", "secret");
    EXPECT_EQ(frames[1].body, "F2\x01user01\x01" + digest + "\x01");
}

}  // namespace
}  // namespace znet::test
