/*
 * Checks the MD5 helper, the login digest input and request, and the greeting round trip.
 */
#include "protocol/login.h"

#include <gtest/gtest.h>

using namespace protocol;

TEST(Login, Md5KnownVectors) {
    // The standard MD5 vectors for the empty string and "abc".
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Login, DigestTextAndRequestBody) {
    EXPECT_EQ(LoginDigestText("A1B2C3D4E5", "user", "pw"),
              "A1B2C3D4E5^user#pw$A1B2C3D4E5&Server.Tessaro^A1B2C3D4E5");
    EXPECT_EQ(LoginDigest("A1B2C3D4E5", "user", "pw"),
              Md5Hex("A1B2C3D4E5^user#pw$A1B2C3D4E5&Server.Tessaro^A1B2C3D4E5"));
    EXPECT_EQ(BuildLoginRequest("0101", "user", "abc"),
              "0101\x01user\x01"
              "abc\x01");
}

TEST(Login, Greeting) {
    auto g = ParseGreeting(BuildGreeting("A1B2C3D4E5", "14031"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->challenge, "A1B2C3D4E5");
    EXPECT_EQ(g->serverVersion, "14031");
    // Without the separator between challenge and version, the greeting is rejected.
    EXPECT_FALSE(ParseGreeting("A1B2C3D4E514031"));
    // The 20 bytes hold a NUL after the version, followed by stray bytes; the version stops at the
    // NUL.
    auto nul =
        ParseGreeting(std::string("CHALLENGE1\x01"
                                  "14031\0junk",
                                  20));
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->serverVersion, "14031");
}
