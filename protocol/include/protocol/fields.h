#pragma once
// Field texts: request texts are fields each followed by 0x01; row lists separate rows with 0x01 and
// the fields of a row with 0x02.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

inline constexpr char kFieldSep = '\x01';
inline constexpr char kRowFieldSep = '\x02';

// Fields in order, each followed by 0x01 (the last one too).
std::string BuildRequest(std::initializer_list<std::string_view> fields);
std::string BuildRequest(const std::vector<std::string>& fields);

// Copies the bytes from cursor up to the first separator (or the end) into out and moves the cursor past
// the separator, or sets it to null when there was none. A null cursor returns false and leaves out as it
// was. CP949 trail bytes are never below 0x41, so a plain byte search is exact for both separators.
bool NextField(const char*& cursor, const char* end, char separator, std::string& out);

// Splits a text at every separator; a separator at the very end does not open another field.
std::vector<std::string_view> SplitFields(std::string_view text, char separator);

}  // namespace protocol
