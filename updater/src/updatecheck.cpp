#include "updatecheck.h"

#include <fstream>
#include <sstream>

#include "platform/cp949.h"

namespace updater {

bool UpdateCheck::CheckUpdateFiles(const std::string& listUrl, const std::string& versionFileName) {
    VersionMap local;
    if (std::ifstream in(location_.folder + versionFileName, std::ios::binary); in) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        local = ParseVersionText(platform::Cp949ToUtf8(bytes.str()));
    }
    std::string text;
    int error = 0;
    if (!DownloadText(listUrl, text, error, timeouts_)) {
        lastError_ = error;
        return false;
    }
    if (text.empty()) {
        // No network step failed; the code left over tells nothing, so it says "no data".
        lastError_ = kEmptyListError;
        return false;
    }
    list_ = ParseServerList(text, local);
    return true;
}

}  // namespace updater
