#pragma once
// The remembered login identifiers in "Trovanex.ini" (section LOGIN_APP). The password is never here.
#include <string>

namespace core {

inline constexpr const char* kSettingsFileName = "Trovanex.ini";
// LoginInfo and SessionRecord hold 64-byte texts: 63 bytes and the terminating NUL.
inline constexpr std::size_t kMaxIdentifierBytes = 63;

struct SavedLogin {
    bool saveIds = false;
    std::string branch;   // CP949
    std::string loginId;  // CP949
};

// A missing file, key or damaged value reads as "not saved" / empty.
SavedLogin ReadSavedLogin(const std::string& iniPath);

// Writes AUTO_SAVE ("T" or "F"); the identifiers only when saveIds, each cut to 63 bytes.
// False when the file could not be written.
bool WriteSavedLogin(const std::string& iniPath, const SavedLogin& saved);

}  // namespace core
