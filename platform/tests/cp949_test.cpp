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

TEST(Cp949, InvalidCp949BytesBecomeReplacementCharacters) {
    EXPECT_EQ(platform::Cp949ToUtf8("A\xFF"
                                    "B"),
              "A\xEF\xBF\xBD"
              "B");
    EXPECT_EQ(platform::Cp949ToUtf8("\xC1\xD6\xC1"), "주\xEF\xBF\xBD");
}

TEST(Cp949, PrefixNeverCutsADoubleByteCharacter) {
    const std::string cp = platform::Cp949("가나다");
    EXPECT_EQ(platform::Cp949Prefix(cp, 3), cp.substr(0, 2));
    EXPECT_EQ(platform::Cp949Prefix(cp, 4), cp.substr(0, 4));
    EXPECT_EQ(platform::Cp949Prefix("a" + cp, 2), "a");
    EXPECT_EQ(platform::Cp949Prefix(cp, 100), cp);
}
