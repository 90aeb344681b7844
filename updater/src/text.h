#pragma once
// Small text helpers of the updater: printf-style formatting into UTF-8 strings and a CP949 conversion
// that never fails, for texts (log lines, status texts) that must be written even when a file name
// from the server holds a character that CP949 lacks.
#include <string>
#include <string_view>

namespace updater {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// UTF-8 to CP949; a character without a CP949 code becomes "?".
std::string Cp949Lenient(std::string_view utf8);

// The first maxChars characters (code points) of a UTF-8 text.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t maxChars);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace updater
