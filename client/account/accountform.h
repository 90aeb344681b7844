#pragma once
// The account tab's record without a window: what it loads from the session, the confirmation, the
// 27-field update request and what a successful update writes back into the session.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/cliententry.h"
#include "core/codetable.h"
#include "zelvorin_net.h"

namespace account {

// Seen by the user: the name a failure box shows ("Error: <name> <request>"), kept as it always was.
inline constexpr const char* kUpdateMethod = "CTab2Customer::OnBnClickedButtonOk";
inline constexpr const char* kNoBank = "(선택안함)";
// What one session field can hold: 512 bytes with the terminating NUL.
inline constexpr std::size_t kMaxFieldBytes = NET_SESSION_FIELD_SIZE - 1;

// The changeable texts of the tab, CP949.
struct AccountValues {
    std::string password;    // 비밀번호
    std::string company;     // 회사명
    std::string department;  // 부서명
    std::string user;        // 사용자
    std::string phone;       // 전화번호
    std::string extension;   // 내선
    std::string fax;         // 팩스번호
    std::string mobile;      // 휴대폰번호
    std::string email;       // 이메일
    std::string basePlace;   // 기준동 (what the edit shows)
    std::string address;     // 주소
    std::string memo;        // 메모
    std::string accountNo;   // 계좌번호
    std::string holder;      // 예금주
    std::string bankCode;    // empty for "(선택안함)"
    bool dispatchSms = false;
    bool adSms = false;
};

AccountValues LoadValues(const SessionRecord& session);

// The list position of the session's bank in a list that starts with "(선택안함)": the last bank whose
// code matches, else 0.
int BankIndex(const core::CodeTable& banks, const std::string& code);
// The bank code the update sends: the session's own unless the user chose an entry of the list (its
// position, 0 for "(선택안함)"). A table that did not load, or that lacks the session's bank, shows
// "(선택안함)" although nobody chose it; sending an empty code then would wipe the stored bank.
std::string BankCodeToSend(const core::CodeTable& banks, std::optional<int> chosen,
                           std::string_view sessionCode);
// Rows the bank drop-down shows: min(banks + 1, 10).
int BankRows(std::size_t banks);

// "고객정보가 다음과 같이 변경됩니다." and the nine lines, joined by CR, CP949.
std::string ConfirmationText(const AccountValues& v);

// The 27 fields of request 277. The base place comes from `place` when one was chosen in the tab,
// else from the session.
std::vector<std::string> UpdateRequestFields(const SessionRecord& session, const AccountValues& v,
                                             const clients::ClientEntry& place);
std::string UpdateRequest(const SessionRecord& session, const AccountValues& v,
                          const clients::ClientEntry& place);

// After an accepted update: fields 5-12, 14 and 22-28 from the request, 15-21 only when a place was
// chosen; field 13 (payment type) stays.
void WriteBack(SessionRecord& session, const std::vector<std::string>& requestFields, bool placeChosen);

}  // namespace account
