/*
 * Converts between the session record and the account tab's values without any window. LoadValues
 * reads session fields into AccountValues, the bank helpers map between session bank codes and
 * positions in a list headed by "(선택안함)", and ConfirmationText builds the text the user confirms.
 * UpdateRequestFields lays out the 27 request fields in a fixed order, and WriteBack copies those
 * same fields back into the session by index, so the two must change together.
 */
#include "account/accountform.h"

#include <algorithm>

#include "core/sessionfields.h"
#include "platform/cp949.h"
#include "protocol/fields.h"

namespace account {

using namespace clients::client_field;

// Field 13 and fields 15-20 are not loaded; field 21 feeds basePlace. Only an exact "Y" sets an
// SMS flag, and any other value, empty included, reads as off.
AccountValues LoadValues(const SessionRecord& session) {
    auto s = [&](int n) { return std::string(core::SessionField(session, n)); };
    AccountValues v;
    v.password = s(5);
    v.company = s(6);
    v.department = s(7);
    v.user = s(8);
    v.phone = s(9);
    v.extension = s(10);
    v.fax = s(11);
    v.mobile = s(12);
    v.email = s(14);
    v.basePlace = s(21);
    v.address = s(22);
    v.memo = s(23);
    v.bankCode = s(24);
    v.accountNo = s(25);
    v.holder = s(26);
    v.dispatchSms = s(27) == "Y";
    v.adSms = s(28) == "Y";
    return v;
}

// Positions are the table index plus one because the list starts with "(선택안함)". For codes [A, B,
// A] and "A" the loop ends on 3; an empty table or no match gives 0.
int BankIndex(const core::CodeTable& banks, const std::string& code) {
    int index = 0;
    for (std::size_t i = 0; i < banks.size(); ++i)
        if (banks[i].code == code) index = static_cast<int>(i) + 1;
    return index;
}

std::string BankCodeToSend(const core::CodeTable& banks, std::optional<int> chosen,
                           std::string_view sessionCode) {
    if (!chosen) return std::string(sessionCode);
    // Position 0 is "(선택안함)" and gives an empty code, as does a position past the table; position
    // 2 sends banks[1]'s code.
    if (*chosen <= 0 || static_cast<std::size_t>(*chosen) > banks.size()) return {};
    return banks[static_cast<std::size_t>(*chosen - 1)].code;
}

// 4 banks give 5 rows, 20 banks give 10.
int BankRows(std::size_t banks) {
    return static_cast<int>(std::min<std::size_t>(banks + 1, 10));
}

std::string ConfirmationText(const AccountValues& v) {
    using platform::Cp949;
    auto sms = [](bool on) { return Cp949(on ? "수신" : "거부"); };
    const std::string lines[] = {
        Cp949("고객정보가 다음과 같이 변경됩니다."), Cp949("   회 사 명 : ") + v.company,
        Cp949("   부 서 명 : ") + v.department,      Cp949("   사 용 자 : ") + v.user,
        Cp949("   전화번호 : ") + v.phone,           Cp949("   팩    스 : ") + v.fax,
        Cp949("   휴 대 폰 : ") + v.mobile,          Cp949("   기 준 동 : ") + v.basePlace,
        Cp949("   배차SMS : ") + sms(v.dispatchSms), Cp949("   광고SMS : ") + sms(v.adSms)};
    std::string text;
    for (const auto& line : lines) {
        // CR goes only between lines, so the text never ends with one.
        if (!text.empty()) text += "\r";
        text += line;
    }
    return text;
}

std::vector<std::string> UpdateRequestFields(const SessionRecord& session, const AccountValues& v,
                                             const clients::ClientEntry& place) {
    auto s = [&](int n) { return std::string(core::SessionField(session, n)); };
    // Session fields 1-4 and then the nine values make the first 13 fields; basePlace itself is
    // never sent.
    std::vector<std::string> f = {s(1),   s(2),    s(3),        s(4),  v.password, v.company, v.department,
                                  v.user, v.phone, v.extension, v.fax, v.mobile,   v.email};
    if (place.IsSet()) {
        // The place search leaves the "경도" column in the 위도 slot and the "위도" column in the 경도 slot
        // (as the order form has it); the request wants the "경도" column first.
        for (const std::string* t :
             {&place[kPlaceCode], &place[kLatitude], &place[kLongitude], &place[kProvince], &place[kDistrict],
              &place[kTown], &place[kDisplayName]})
            f.push_back(*t);
    } else {
        // With no place chosen, the session's own fields 15-21 go out unchanged, so there are 20
        // fields at this point either way.
        for (int n = 15; n <= 21; ++n) f.push_back(s(n));
    }
    for (const std::string* t : {&v.address, &v.memo, &v.bankCode, &v.accountNo, &v.holder}) f.push_back(*t);
    // These are fields 26 and 27, making 27 in all.
    f.push_back(v.dispatchSms ? "Y" : "N");
    f.push_back(v.adSms ? "Y" : "N");
    return f;
}

std::string UpdateRequest(const SessionRecord& session, const AccountValues& v,
                          const clients::ClientEntry& place) {
    return protocol::BuildRequest(UpdateRequestFields(session, v, place));
}

void WriteBack(SessionRecord& session, const std::vector<std::string>& f, bool placeChosen) {
    // Up to field 12 the request keeps session order, field n at index n-1. The request carries no
    // payment type, so index 12 is the email and goes to field 14.
    for (int n = 5; n <= 12; ++n) core::SetSessionField(session, n, f[static_cast<std::size_t>(n - 1)]);
    core::SetSessionField(session, 14, f[12]);
    // From index 13 on, each slot is one behind its field: indices 13-19 go to fields 15-21.
    if (placeChosen)
        for (int n = 15; n <= 21; ++n) core::SetSessionField(session, n, f[static_cast<std::size_t>(n - 2)]);
    // Indices 20-26 go to fields 22-28, so f must hold at least 27 entries.
    for (int n = 22; n <= 28; ++n) core::SetSessionField(session, n, f[static_cast<std::size_t>(n - 2)]);
}

}  // namespace account
