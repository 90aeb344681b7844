/*
 * Tests the history part helpers, the more-parts decision for each frame type, and the masking of
 * secret request fields, each against a table of cases.
 */
#include "protocol/services.h"

#include <gtest/gtest.h>

#include "protocol/fields.h"
#include "protocol/frame.h"
#include "protocol/login.h"

namespace {

TEST(HistoryPart, BuiltPartsSplitBackAndTheFlagDecidesTheLastOne) {
    const std::string part = protocol::BuildHistoryPart(3, "C",
                                                        "1\x01a\x02"
                                                        "b\x01");
    EXPECT_EQ(part,
              "3\x01"
              "C\x01"
              "1\x01a\x02"
              "b\x01");
    // The split parts are views into part, which outlives them here.
    const auto split = protocol::SplitHistoryPart(part);
    EXPECT_EQ(split.number, "3");
    EXPECT_EQ(split.flag, "C");
    EXPECT_EQ(split.rowList,
              "1\x01a\x02"
              "b\x01");

    // Each case pairs a status and a part text with whether that part ends the reply. Only a
    // success whose flag is neither empty nor the last-part flag continues.
    const struct {
        std::uint8_t status;
        std::string text;
        bool last;
    } cases[] = {
        {'S', part, false},
        {'S',
         "1\x01"
         "E\x01"
         "0\x01",
         true},
        {'S',
         "1\x01\x01"
         "0\x01",
         true},            // an empty flag ends the reply too
        {'S', "1", true},  // no flag at all
        {'S', "", true},
        {'X',
         "1\x01"
         "C\x01"
         "0\x01",
         true},  // only a success continues
    };
    for (const auto& c : cases)
        EXPECT_EQ(protocol::IsLastHistoryPart(c.status, c.text), c.last) << testing::PrintToString(c.text);
    // Pins the frame type that the history packet maps to.
    EXPECT_EQ(protocol::FrameType(protocol::packet::kHistory), 27);
}

TEST(MorePartsFollow, HistoryByItsFlagAndType26ByItsCountOfPartsToCome) {
    using protocol::frametype::kHistory;
    using protocol::frametype::kOrder;
    // History replies continue by their flag. Order replies read the second field as a count of
    // parts to come. A type with neither rule never continues, even with a "C" flag.
    const struct {
        std::uint8_t type;
        std::string text;
        bool more;
    } cases[] = {
        {kHistory,
         "1\x01"
         "C\x01"
         "0\x01",
         true},
        {kHistory,
         "1\x01"
         "E\x01"
         "0\x01",
         false},
        {kOrder,
         "x\x01"
         "3\x01",
         true},
        {kOrder,
         "x\x01"
         "007\x01",
         true},
        {kOrder,
         "x\x01"
         "0\x01",
         false},
        {kOrder,
         "x\x01"
         "-2\x01",
         false},
        {kOrder,
         "x\x01"
         "abc\x01",
         false},
        {kOrder, "x", false},
        {protocol::frametype::kClients,
         "1\x01"
         "C\x01",
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(protocol::MorePartsFollow(c.type, 'S', c.text), c.more)
            << int(c.type) << testing::PrintToString(c.text);
}

TEST(MaskedRequest, OnlyPasswordFieldsOfTheirRequestsAreMasked) {
    using namespace protocol::frametype;
    // The login case puts a digest, built the way the login builds it, in its third field, which
    // must come out masked.
    const std::string digest = protocol::LoginDigest("A1B2C3D4E5", "demo", "demo1234");
    // The account password is masked; an empty one is left as is; an unterminated last field is
    // still masked; a request cut before field 5 is untouched. The login digest is masked. A type
    // missing from the secret table keeps every field. An empty request stays empty.
    const struct {
        std::uint8_t type;
        std::string request;
        std::string shown;
    } cases[] = {
        {kAccount, protocol::BuildRequest({"K1", "1000", "C1", "demo", "secret-pw", "퀵상사"}),
         protocol::BuildRequest({"K1", "1000", "C1", "demo", "****", "퀵상사"})},
        {kAccount, protocol::BuildRequest({"K1", "1000", "C1", "demo", "", "x"}),
         protocol::BuildRequest({"K1", "1000", "C1", "demo", "", "x"})},  // "unchanged" stays visible
        {kAccount,
         "K1\x01"
         "1000\x01"
         "C1\x01"
         "demo\x01"
         "pw-without-end",
         "K1\x01"
         "1000\x01"
         "C1\x01"
         "demo\x01"
         "****"},
        {kAccount,
         "K1\x01"
         "1000",
         "K1\x01"
         "1000"},  // cut before the password
        {kLogin, protocol::BuildLoginRequest("1000", "demo", digest),
         protocol::BuildRequest({"1000", "demo", "****"})},
        {kPlaceSearch, protocol::BuildRequest({"K1", "secret-pw", "secret-pw", "secret-pw", "secret-pw"}),
         protocol::BuildRequest({"K1", "secret-pw", "secret-pw", "secret-pw", "secret-pw"})},
        {kOrder, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(protocol::MaskedRequest(c.type, c.request), c.shown)
            << int(c.type) << testing::PrintToString(c.request);
}

}  // namespace
