// The shared library must export its functions and nothing else: the client binds them by name,
// and anything more would leak our internals (and the sanitizer runtime's) into its namespace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "script_peer.h"
#include "test_env.h"
#include "zelvorin_net.h"

namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    std::string command = "nm -D --defined-only '" + library + "'";
    std::set<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string address, type, name;
        if (!(in >> address >> type >> name)) continue;
        names.insert(name.substr(0, name.find('@')));
    }
    pclose(pipe);
    return names;
}

TEST(Exports, ExactlyTheLibrarysFunctions) {
    const std::set<std::string> expected = {
        "net_Init",         "net_Free",       "net_Connect",     "net_Disconnect",  "net_Request",
        "net_RequestAsync", "net_GetErrorNo", "net_GetErrorMsg", "net_RequestOnce", "net_IsConnected"};
    EXPECT_EQ(DefinedDynamicSymbols(ZELVORIN_NET_LIBRARY), expected);
}

// Through the shared library as the client sees it: the offset given to net_Init moves the port of the
// file (PORT + 2), and the calls tolerate null handles.
TEST(Exports, InitConnectRequestAndFreeThroughTheLibrary) {
    znet::test::ScriptPeer peer;
    peer.Start();
    znet::test::ScratchDir dir;
    dir.WriteIni("127.0.0.1", peer.Port() - 2);
    NetHandle h = net_Init(2);
    ASSERT_NE(h, nullptr);
    LoginInfo login = znet::test::MakeLogin(NET_CLIENT_VERSION, "user01", "secret");
    SessionRecord session = znet::test::MakeSession("BR07");
    ASSERT_TRUE(net_Connect(h, &login, &session, nullptr)) << net_GetErrorMsg(h);
    EXPECT_EQ(net_IsConnected(h), 1);
    EXPECT_STREQ(session.fields[2], "F3");

    std::string body = "ping\x01";
    NetPacket request{};
    NetPacket_SetCode(&request, 267);
    request.data = body.data();
    request.length = static_cast<int32_t>(body.size());
    request.timeoutMs = 180000;
    NetPacket reply{};
    NetPacket_SetCode(&reply, 256);
    reply.timeoutMs = 180000;
    ASSERT_TRUE(net_Request(h, &request, &reply));
    EXPECT_EQ(std::string(reply.data, reply.length), body);
    ASSERT_TRUE(net_RequestOnce(h, &request, &reply, 5000)) << net_GetErrorMsg(h);
    EXPECT_EQ(std::string(reply.data, reply.length), body);
    free(reply.data);
    EXPECT_EQ(net_GetErrorNo(h), 0);
    EXPECT_STREQ(net_GetErrorMsg(h), "");

    net_Disconnect(h);
    EXPECT_EQ(net_IsConnected(h), 0);
    EXPECT_FALSE(net_Request(h, &request, nullptr));
    EXPECT_EQ(net_GetErrorNo(h), NET_ERR_NOT_CONNECTED);
    // The client gets CP949 bytes, not the UTF-8 of our source: "서버에 연결되어 있지 않습니다."
    EXPECT_STREQ(net_GetErrorMsg(h),
                 "\xBC\xAD\xB9\xF6\xBF\xA1 \xBF\xAC\xB0\xE1\xB5\xC7\xBE\xEE \xC0\xD6\xC1\xF6 "
                 "\xBE\xCA\xBD\xC0\xB4\xCF\xB4\xD9.");
    ASSERT_TRUE(net_Connect(h, nullptr, nullptr, nullptr));
    net_Free(h);

    net_Free(nullptr);
    net_Disconnect(nullptr);
    EXPECT_FALSE(net_Connect(nullptr, &login, &session, nullptr));
    EXPECT_FALSE(net_Request(nullptr, &request, nullptr));
    EXPECT_FALSE(net_RequestAsync(nullptr, &request, nullptr));
    EXPECT_FALSE(net_RequestOnce(nullptr, &request, nullptr, 1000));
    EXPECT_EQ(net_IsConnected(nullptr), 0);
}

}  // namespace
