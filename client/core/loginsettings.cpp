/*
 * Reads and writes the remembered login identifiers as encoded values under LOGIN_APP in an ini
 * profile file. Each value passes through the setting codec both ways, and a value that fills the
 * read buffer is rejected as cut.
 */
#include "core/loginsettings.h"

#include "platform/cp949.h"
#include "platform/profile.h"
#include "platform/settingcodec.h"

namespace core {
namespace {

constexpr const char* kSection = "LOGIN_APP";
constexpr std::size_t kValueBuffer = 8192;

std::optional<std::string> ReadCoded(const std::string& path, const char* key) {
    std::string raw = platform::GetProfileString(path, kSection, key, "", kValueBuffer);
    // A value that fills the buffer was cut; half a value decodes to nonsense.
    if (raw.size() >= kValueBuffer - 1) return std::nullopt;
    return platform::DecodeSetting(raw);
}

}  // namespace

SavedLogin ReadSavedLogin(const std::string& iniPath) {
    SavedLogin saved;
    auto autoSave = ReadCoded(iniPath, "AUTO_SAVE");
    // Only a decoded value starting with 'T' turns saving on; a missing, damaged or empty value
    // leaves it off.
    saved.saveIds = autoSave && !autoSave->empty() && (*autoSave)[0] == 'T';
    saved.branch = ReadCoded(iniPath, "BRANCH_ID").value_or("");
    saved.loginId = ReadCoded(iniPath, "LOGIN_ID").value_or("");
    return saved;
}

bool WriteSavedLogin(const std::string& iniPath, const SavedLogin& saved) {
    bool ok = platform::WriteProfileString(iniPath, kSection, "AUTO_SAVE",
                                           platform::EncodeSetting(saved.saveIds ? "T" : "F"));
    // With saving off, identifiers already in the file are left as they are, not erased.
    if (!saved.saveIds) return ok;
    // The &= keeps going after a failed write so that every key is attempted, while any single
    // failure makes the result false.
    ok &= platform::WriteProfileString(
        iniPath, kSection, "BRANCH_ID",
        platform::EncodeSetting(platform::Cp949Prefix(saved.branch, kMaxIdentifierBytes)));
    ok &= platform::WriteProfileString(
        iniPath, kSection, "LOGIN_ID",
        platform::EncodeSetting(platform::Cp949Prefix(saved.loginId, kMaxIdentifierBytes)));
    return ok;
}

}  // namespace core
