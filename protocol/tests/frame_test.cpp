/*
 * Tests the frame header codec and the field helpers: the byte layout of an encoded header, the
 * decode result for good, wrong-magic and oversized headers, and how requests are written and
 * their fields read back.
 */
#include "protocol/frame.h"

#include <gtest/gtest.h>

#include "protocol/fields.h"

using namespace protocol;

TEST(Frame, EncodesBigEndianLengthWithMagic) {
    // The layout is two magic bytes, the type, the status, then the body length in four bytes with
    // the most significant first: 0x01020304 becomes 01 02 03 04.
    HeaderBytes h = EncodeHeader({11, 0, 0x01020304});
    EXPECT_EQ(h, (HeaderBytes{0xF7, 0xA6, 0x0B, 0x00, 0x01, 0x02, 0x03, 0x04}));
}

// Length bytes 00 00 01 00 decode to 256. A first length byte of 0x80 is TooLong, and so is one
// more than 10 00 00 00; that value itself decodes as kMaxBodyLength.
TEST(Frame, DecodeCases) {
    struct Case {
        HeaderBytes bytes;
        HeaderResult result;
        FrameHeader header;
    } cases[] = {
        {{0xF7, 0xA6, 0x0B, 'S', 0, 0, 0, 0}, HeaderResult::Ok, {11, 'S', 0}},
        {{0xF7, 0xA6, 27, 'S', 0, 0, 1, 0}, HeaderResult::Ok, {27, 'S', 256}},
        {{0xA6, 0xF7, 0x0B, 'S', 0, 0, 0, 0}, HeaderResult::BadMagic, {}},
        {{0xF7, 0xA6, 1, 'S', 0x80, 0, 0, 0}, HeaderResult::TooLong, {}},
        {{0xF7, 0xA6, 1, 'S', 0x10, 0, 0, 1}, HeaderResult::TooLong, {}},
        {{0xF7, 0xA6, 1, 'S', 0x10, 0, 0, 0}, HeaderResult::Ok, {1, 'S', kMaxBodyLength}},
    };
    for (const auto& c : cases) {
        FrameHeader h;
        EXPECT_EQ(DecodeHeader(c.bytes.data(), h), c.result);
        // Header fields are compared only when decoding succeeded.
        if (c.result == HeaderResult::Ok) {
            EXPECT_EQ(h.type, c.header.type);
            EXPECT_EQ(h.status, c.header.status);
            EXPECT_EQ(h.length, c.header.length);
        }
    }
}

TEST(Fields, RequestTextEndsEveryFieldWithSeparator) {
    EXPECT_EQ(BuildRequest({"K1", "148"}),
              "K1\x01"
              "148\x01");
    // An empty field still gets its separator, so "G" followed by "" gives two separators in a
    // row.
    EXPECT_EQ(BuildRequest({"G", ""}), "G\x01\x01");
    EXPECT_EQ(BuildRequest(std::vector<std::string>{"a", "b"}),
              "a\x01"
              "b\x01");
}

TEST(Fields, NextFieldMovesCursorAndStopsAtNull) {
    const std::string text =
        "ab\x01"
        "cd";
    const char* cur = text.data();
    const char* end = text.data() + text.size();
    std::string out;
    ASSERT_TRUE(NextField(cur, end, kFieldSep, out));
    EXPECT_EQ(out, "ab");
    ASSERT_TRUE(NextField(cur, end, kFieldSep, out));
    EXPECT_EQ(out, "cd");
    // After the last field the cursor becomes null, and a further call fails without touching out.
    EXPECT_EQ(cur, nullptr);
    EXPECT_FALSE(NextField(cur, end, kFieldSep, out));
    EXPECT_EQ(out, "cd");
}

TEST(Fields, Split) {
    auto f = SplitFields(
        "1\x01"
        "E\x01"
        "2\x01",
        kFieldSep);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[1], "E");
    // A trailing separator adds no empty field, but a lone separator yields one empty field.
    EXPECT_TRUE(SplitFields("", kFieldSep).empty());
    EXPECT_EQ(SplitFields("\x01", kFieldSep).size(), 1u);
}
