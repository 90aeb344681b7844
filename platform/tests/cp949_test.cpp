#include "platform/cp949.h"

#include <gtest/gtest.h>

TEST(Cp949, RoundTripsKoreanAndAscii) {
    const std::string utf8 = "주문 접수 ABC 123";
    auto cp = platform::Utf8ToCp949(utf8);
    ASSERT_TRUE(cp.has_value());
    // "주" is C1 D6 in CP949.
    EXPECT_EQ(cp->substr(0, 2), "\xC1\xD6");
    EXPECT_EQ(cp->size(), 4 * 2 + 9);
    EXPECT_EQ(platform::Cp949ToUtf8(*cp), utf8);
    // A Hangul syllable outside KS X 1001 but inside UHC's extension.
    auto ext = platform::Utf8ToCp949("똠");
    ASSERT_TRUE(ext.has_value());
    EXPECT_EQ(platform::Cp949ToUtf8(*ext), "똠");
}

TEST(Cp949, UnconvertibleOrMalformedInputFailsWhole) {
    EXPECT_FALSE(platform::Utf8ToCp949("주문 😀").has_value());
    EXPECT_FALSE(platform::Utf8ToCp949("bad \xC3").has_value());
    EXPECT_THROW(platform::Cp949("😀"), std::invalid_argument);
}

TEST(Cp949, InvalidBytesBecomeOneReplacementEachAtStartMiddleAndEnd) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"A\xFF"
         "B",
         "A" + R + "B"},
        {"\xC1\xD6\xC1", "주" + R},     // lead byte cut off at the end
        {"\xA2\xE8", R + R},            // a pair the system converter mishandles
        {"\xA2\xE8\x41", R + R + "A"},  // ... and the byte after it survives
        {"x\xA2\xE8 \xC1\xD6", "x" + R + R + " 주"},
        {"\xA2\xE8\xC1\xD6", R + "窪" + R},  // the second byte may start a character
        {"\x80\xC1\xD6", R + "주"},          // 0x80 is never a lead byte
        {"\xC1\x20\xC1\xD6", R + " 주"},     // bad trail: only the lead is lost
        {"\xC1\xD6\xFF\xFF\xC1\xD6", "주" + R + R + "주"},
        {"\xC9\xA1 ", R + R + " "},  // a user-defined area code with no character
        {std::string("\x81\0", 2), R + std::string(1, '\0')},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::Cp949ToUtf8(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Cp949, EveryTwoByteSequenceDecodesSafelyAndValidPairsRoundTrip) {
    int characters = 0;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string in{static_cast<char>(a), static_cast<char>(b)};
            const std::string utf8 = platform::Cp949ToUtf8(in);
            auto back = platform::Utf8ToCp949(utf8);
            if (utf8.find("\xEF\xBF\xBD") == std::string::npos) {
                ++characters;
                ASSERT_TRUE(back.has_value()) << a << " " << b;
                ASSERT_EQ(*back, in) << a << " " << b;
            } else {
                // Whatever was not a character comes out as replacements plus what was valid on its own.
                ASSERT_LE(utf8.size(), 6u) << a << " " << b;
            }
        }
    // Two ASCII bytes, or one of CP949's 17,048 double-byte characters (KS X 1001 and the UHC extension).
    EXPECT_EQ(characters, 128 * 128 + 17048);
}
TEST(Cp949, PrefixNeverCutsADoubleByteCharacter) {
    const std::string cp = platform::Cp949("가나다");
    EXPECT_EQ(platform::Cp949Prefix(cp, 3), cp.substr(0, 2));
    EXPECT_EQ(platform::Cp949Prefix(cp, 4), cp.substr(0, 4));
    EXPECT_EQ(platform::Cp949Prefix("a" + cp, 2), "a");
    EXPECT_EQ(platform::Cp949Prefix(cp, 100), cp);
}
