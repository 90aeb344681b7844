#pragma once
// Reading and writing the fixed-size texts of the library's LoginInfo and SessionRecord.
#include <cstddef>
#include <string_view>

#include "zelvorin_net.h"

namespace core {

// Field numbers as the login reply orders them (1-based).
namespace session_field {
inline constexpr int kAccountKey = 1;
inline constexpr int kBranch = 2;
inline constexpr int kCustomerNo = 3;
inline constexpr int kLoginId = 4;
inline constexpr int kCompany = 6;
inline constexpr int kDepartment = 7;
inline constexpr int kUserName = 8;
inline constexpr int kPaymentType = 13;
inline constexpr int kBankCode = 24;
}  // namespace session_field

// The text up to its NUL (or the whole buffer when it has none).
std::string_view FixedText(const char* buffer, std::size_t size);
// Copies the text, cut at a CP949 character boundary so that it fits with its NUL.
void SetFixedText(char* buffer, std::size_t size, std::string_view text);

std::string_view SessionField(const SessionRecord& session, int number);
void SetSessionField(SessionRecord& session, int number, std::string_view text);

}  // namespace core
