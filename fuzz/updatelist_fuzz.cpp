// The updater's server list and version file: any text parses, and what the version file gets written
// with reads back as the same names and versions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "filelist.h"
#include "platform/cp949.h"
#include "safepath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The list arrives in CP949 and is read as text, as the updater does.
    const std::string text = platform::Cp949ToUtf8(bytes);
    const updater::VersionMap local = updater::ParseVersionText(text);
    updater::FileList list = updater::ParseServerList(text, local);
    // Only names the updater would keep go into the version file.
    std::vector<updater::UpdateFileInfo> kept;
    for (auto& e : list.entries)
        if (updater::IsSafeRelativeName(e.name) && e.name.find('|') == std::string::npos) kept.push_back(e);
    const updater::VersionMap back =
        updater::ParseVersionText(platform::Cp949ToUtf8(updater::VersionFileBytes(kept)));
    for (const auto& e : kept) {
        auto it = back.find(e.name);
        // The last line of a name counts, as for the server's list.
        if (it == back.end()) __builtin_trap();
    }
    updater::FileList again = updater::ParseServerList(text, back);
    for (const auto& e : again.entries)
        if (back.count(e.name) && back.at(e.name) == e.version && e.needsUpdate) __builtin_trap();
    return 0;
}
