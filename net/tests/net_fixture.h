#pragma once
// A scripted peer, a working folder whose "Trovanex.ini" points at it, and the login data of a user.
#include <gtest/gtest.h>

#include "cnet.h"
#include "script_peer.h"
#include "test_env.h"

namespace znet::test {

class NetFixture : public ::testing::Test {
  protected:
    void SetUp() override { dir.WriteIni("127.0.0.1", peer.Port()); }

    bool LogIn(CNet& net) { return net.Connect(&login, &session, nullptr); }

    ScriptPeer peer;
    ScratchDir dir;
    LoginInfo login = MakeLogin("14031", "user01", "secret");
    SessionRecord session = MakeSession("BR07");
};

}  // namespace znet::test
