#pragma once
#include <cstdint>
#include <string>

namespace updater {

// One file line of the server's list.
struct UpdateFileInfo {
    std::string name;             // relative to the program folder, "/" between folders, as listed (UTF-8)
    std::string version;          // compared as bytes, never interpreted
    std::int32_t size = 0;        // as listed; drives the progress bars only
    std::string sha256;           // optional fourth field, in lowercase hex; empty when the list gives none
    bool unreadableHash = false;  // a fourth field was given but is no SHA-256: installed unverified
    bool needsUpdate = false;
    bool keepInVersionFile = true;
};

}  // namespace updater
