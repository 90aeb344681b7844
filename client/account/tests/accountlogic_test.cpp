// The account record without a window: request, confirmation, bank list and write-back.
#include <gtest/gtest.h>

#include "account/accountform.h"
#include "core/sessionfields.h"
#include "platform/cp949.h"

namespace account {
namespace {

using namespace clients::client_field;
using platform::Cp949;

// Every field 1-28 starts as "S<n>", so each test can tell which session field ended up where.
// Field 24 then gets the bank code "11". Fields 27 and 28 get "Y" and "N", which LoadValues reads
// as the dispatch and ad SMS flags.
SessionRecord Session() {
    SessionRecord s{};
    for (int n = 1; n <= 28; ++n) core::SetSessionField(s, n, "S" + std::to_string(n));
    core::SetSessionField(s, 24, "11");
    core::SetSessionField(s, 27, "Y");
    core::SetSessionField(s, 28, "N");
    return s;
}

// Password, e-mail, base place, address and bank come from session fields 5, 14, 21, 22 and 24.
TEST(AccountForm, LoadsTheSessionAndFindsTheLastMatchingBank) {
    const AccountValues v = LoadValues(Session());
    EXPECT_EQ(v.password, "S5");
    EXPECT_EQ(v.email, "S14");
    EXPECT_EQ(v.basePlace, "S21");
    EXPECT_EQ(v.address, "S22");
    EXPECT_EQ(v.bankCode, "11");
    EXPECT_TRUE(v.dispatchSms);
    EXPECT_FALSE(v.adSms);
    std::vector<core::CodeEntry> twice = {{-1, "11", "A", {}}, {-1, "20", "B", {}}, {-1, "11", "C", {}}};
    // Code "11" sits at table positions 0 and 2. The result is the last one (2) plus one for
    // "(선택안함)" at list position 0, which gives 3.
    EXPECT_EQ(BankIndex(core::CodeTable(twice), "11"), 3) << "the last match, after (선택안함)";
    EXPECT_EQ(BankIndex(core::CodeTable(twice), "99"), 0) << "no match: (선택안함)";
    // BankRows is the table size plus the "(선택안함)" row, capped at 10: 3 gives 4, 12 gives 10, 0
    // gives 1.
    EXPECT_EQ(BankRows(3), 4);
    EXPECT_EQ(BankRows(12), 10);
    EXPECT_EQ(BankRows(0), 1);
}

TEST(AccountForm, RequestTakesTheChosenPlaceOrTheSessionsAndSmsAsYN) {
    const SessionRecord s = Session();
    AccountValues v = LoadValues(s);
    clients::ClientEntry none;
    auto fields = UpdateRequestFields(s, v, none);
    // The 27 request fields are session fields 1-12, then 14-26, then the two SMS flags. Field 13
    // is never sent, so request index i carries field i+1 up to index 11 and field i+2 from index
    // 12 on (index 22 is field 24, the bank).
    const std::vector<std::string> expected = {"S1",  "S2",  "S3",  "S4",  "S5",  "S6",  "S7",  "S8",  "S9",
                                               "S10", "S11", "S12", "S14", "S15", "S16", "S17", "S18", "S19",
                                               "S20", "S21", "S22", "S23", "11",  "S25", "S26", "Y",   "N"};
    EXPECT_EQ(fields, expected) << "without a chosen place rows 14-20 repeat the session's base place";

    clients::ClientEntry place;
    place.position = 0;
    place[kPlaceCode] = "P9";
    place[kLatitude] = "127.1";  // the "경도" column, where the place search leaves it
    place[kLongitude] = "37.5";
    place[kProvince] = "a", place[kDistrict] = "b", place[kTown] = "c", place[kDisplayName] = "d";
    v.bankCode = "";
    v.dispatchSms = v.adSms = false;
    fields = UpdateRequestFields(s, v, place);
    // Request indexes 13-19 (session fields 15-21) are taken from the chosen place instead: code,
    // the two coordinates, province, district, town and display name.
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 13, fields.begin() + 20),
              (std::vector<std::string>{"P9", "127.1", "37.5", "a", "b", "c", "d"}));
    EXPECT_EQ(fields[22], "") << "(선택안함) sends an empty bank code";
    EXPECT_EQ(fields[25], "N");
    EXPECT_EQ(fields[26], "N");
    // The joined request body ends with the field separator.
    EXPECT_EQ(UpdateRequest(s, v, place).back(), '\x01');
}

TEST(AccountForm, ConfirmationListsTheChangesLineByLine) {
    AccountValues v;
    v.company = Cp949("퀵상사"), v.department = Cp949("총무팀"), v.user = Cp949("김민준"), v.phone = "02-1",
    v.fax = "02-2", v.mobile = "010-3", v.basePlace = Cp949("역삼역"), v.dispatchSms = true;
    // The lines are joined by a lone '\r' with none after the last one, and each SMS flag reads 수신
    // or 거부. The values are CP949, so the text is compared after conversion to UTF-8.
    EXPECT_EQ(platform::Cp949ToUtf8(ConfirmationText(v)),
              "고객정보가 다음과 같이 변경됩니다.\r"
              "   회 사 명 : 퀵상사\r"
              "   부 서 명 : 총무팀\r"
              "   사 용 자 : 김민준\r"
              "   전화번호 : 02-1\r"
              "   팩    스 : 02-2\r"
              "   휴 대 폰 : 010-3\r"
              "   기 준 동 : 역삼역\r"
              "   배차SMS : 수신\r"
              "   광고SMS : 거부");
}

// Request field "R<k>" is at index k-1. Session fields 5-12 take R5-R12 and field 14 takes R13.
// Fields 15-21 take R14-R20 only when a place was chosen. Fields 22-28 take R21-R27, so the bank
// (24) gets R23. Fields 1-4 and 13 never change.
TEST(AccountForm, WriteBackChangesOnlyTheWrittenFields) {
    const SessionRecord before = Session();
    std::vector<std::string> request(27);
    for (std::size_t i = 0; i < 27; ++i) request[i] = "R" + std::to_string(i + 1);
    for (bool placeChosen : {false, true}) {
        SessionRecord s = before;
        WriteBack(s, request, placeChosen);
        for (int n = 1; n <= 28; ++n) {
            std::string want = "S" + std::to_string(n);
            if (n >= 5 && n <= 12) want = "R" + std::to_string(n);
            if (n == 14) want = "R13";
            if (n >= 15 && n <= 21 && placeChosen) want = "R" + std::to_string(n - 1);
            if (n >= 22) want = "R" + std::to_string(n - 1);
            EXPECT_EQ(core::SessionField(s, n), want)
                << "field " << n << (placeChosen ? " with a place" : "");
        }
        EXPECT_EQ(core::SessionField(s, 13), "S13") << "the payment type stays";
    }
}

}  // namespace
}  // namespace account
