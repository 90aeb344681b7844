// Whether the handle still holds a live connection, as the client's status corner asks it: seen without a
// byte on the wire, and without getting in the way of a running request.
#include <future>
#include <thread>

#include "net_fixture.h"
#include "packets.h"

namespace znet::test {
namespace {

using Liveness = NetFixture;

TEST_F(Liveness, AConnectionTheServerEndsIsSeenWithoutTrafficAndTheNextRequestLogsInAgain) {
    peer.Start();
    CNet net;
    EXPECT_FALSE(net.HoldsLiveConnection());
    ASSERT_TRUE(LogIn(net));
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(net.HoldsLiveConnection());
    peer.HangUp();
    ASSERT_TRUE(peer.WaitFor([&] { return !net.HoldsLiveConnection(); }));
    // The look let the ended connection go; all the client ever sent on it was its login.
    ASSERT_TRUE(peer.WaitFor([&] { return peer.EndedConnections().size() == 1; }));
    EXPECT_EQ(peer.EndedConnections()[0], peer.Frames()[0].bytes.size());
    EXPECT_FALSE(net.HoldsLiveConnection());

    Packet request(267, "a\x01");
    Reply reply;
    ASSERT_TRUE(net.Request(&request, &reply)) << net.ErrorMessage();
    EXPECT_EQ(reply.Text(), "a\x01");
    EXPECT_EQ(peer.Logins(), 2);
    EXPECT_EQ(peer.Requests().size(), 1u);
    EXPECT_TRUE(net.HoldsLiveConnection());
    net.Disconnect();
    EXPECT_FALSE(net.HoldsLiveConnection());
}

TEST_F(Liveness, ARunningRequestCountsAsConnectedAndIsNotDisturbed) {
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    peer.onRequest = [answered](ScriptPeer::Link& link, const ScriptPeer::Frame& f) {
        if (answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            link.SendFrame(f.type, 'S', f.body);
    };
    peer.Start();
    CNet net;
    ASSERT_TRUE(LogIn(net));
    bool ok = false;
    Reply reply;
    std::thread caller([&] {
        Packet request(267, "slow\x01");
        ok = net.Request(&request, &reply);
    });
    EXPECT_TRUE(peer.WaitFor([&] { return peer.Requests().size() == 1; }));
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(net.HoldsLiveConnection());
    answer.set_value();
    caller.join();
    EXPECT_TRUE(ok) << net.ErrorMessage();
    EXPECT_EQ(reply.Text(), "slow\x01");
    EXPECT_EQ(peer.Logins(), 1);
}

}  // namespace
}  // namespace znet::test
