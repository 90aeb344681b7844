/*
 * Table test of ResolveServerAddress: each case writes its ini text into a scratch directory and
 * checks the resolved ip and port.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "settings.h"
#include "test_env.h"

namespace znet {
namespace {

struct AddressCase {
    const char* ini;
    int portOffset;
    const char* override;
    const char* ip;
    long long port;
};

TEST(ServerAddress, FromTheFileWithOffsetAndOverride) {
    // Traced from the rows: offset 2 turns 7531 into 7533, and offset -5 leaves 7531 unchanged.
    // Section and key names match in any letter case, a non-null override replaces the file's ip,
    // and a 55-character ip is cut to its first 49. 2147483647 plus 1 gives 2147483648 because the
    // port is a long long.
    const AddressCase cases[] = {
        {"", 0, nullptr, kDefaultServerIp, 7531},
        {"[CONNECT]\nIP=10.1.2.3\nPORT=7531\n", 2, nullptr, "10.1.2.3", 7533},
        {"[CONNECT]\nPORT=7531\n", 0, nullptr, kDefaultServerIp, 7531},
        {"[CONNECT]\nPORT=7531\n", -5, nullptr, kDefaultServerIp, 7531},
        {"[connect]\nip=10.1.2.3\nport=9000\n", 0, "192.168.0.9", "192.168.0.9", 9000},
        {"[CONNECT]\nIP=1234567890123456789012345678901234567890123456789012345\n", 0, nullptr,
         "1234567890123456789012345678901234567890123456789", 7531},
        {"[CONNECT]\nPORT=2147483647\n", 1, nullptr, kDefaultServerIp, 2147483648LL},
    };
    test::ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        // trunc rewrites the file on each pass, so the empty first row yields an empty file rather
        // than the previous row's text.
        std::ofstream(dir.Path() + "/Trovanex.ini", std::ios::trunc) << c.ini;
        ServerAddress a = ResolveServerAddress(kSettingsFile, c.portOffset, c.override);
        EXPECT_EQ(a.ip, c.ip);
        EXPECT_EQ(a.port, c.port);
    }
}

}  // namespace
}  // namespace znet
