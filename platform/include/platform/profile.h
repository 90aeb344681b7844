#pragma once
// Profile (INI) files with the semantics of the Windows profile calls: section and key names compare
// without regard to ASCII case, a missing file, section or key yields the default, and a write creates
// the file when missing and leaves every other line as it was. Values are bytes (CP949 in our files).
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Reads a value into a buffer of bufferSize bytes, as the Windows call does: surrounding blanks are
// trimmed, one pair of matching surrounding quotes is removed, and a value that does not fit is cut to
// bufferSize - 1 bytes. bufferSize 0 gives the empty text.
std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t bufferSize);

// Reads an integer: the leading decimal digits of the value (an optional sign first); a value without
// digits gives 0, a missing key the default.
int GetProfileInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue);

// Writes key=value into the section, replacing the key's first line or appending it after the section's
// last line; the section is appended to the file when missing. Returns false, leaving the file as it
// was, when the existing file cannot be read whole or the new one cannot be written. The rewrite goes
// through a temporary file renamed over the old one.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace platform
