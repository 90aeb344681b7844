/*
 * Fetches the update notes, keeps their raw bytes in a local history file and splits the decoded
 * text for display. LoadHistory downloads with DownloadBytes, appends the unconverted bytes
 * through AppendHistoryFile, then decodes CP949 to UTF-8 and passes the result to SplitHistory.
 */
#include "history.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cp949.h"

namespace updater {

HistoryText SplitHistory(const std::string& text) {
    HistoryText h;
    h.loaded = true;
    auto comma = text.find(',');
    if (comma == std::string::npos) {
        // Only the first comma splits: "a,b,c" gives title "a" and body "b,c".
        h.title = h.body = text;
    } else {
        h.title = text.substr(0, comma);
        h.body = text.substr(comma + 1);
    }
    return h;
}

bool AppendHistoryFile(const std::string& path, std::string_view cp949Bytes) {
    // O_APPEND keeps earlier notes; a new file is created with 0666, reduced by the umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::string block = "\n\r" + std::string(cp949Bytes) + "\n\r";
    std::size_t done = 0;
    bool ok = true;
    while (done < block.size()) {
        ssize_t n = ::write(fd, block.data() + done, block.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

HistoryText LoadHistory(bool haveEntries, const std::string& url, const std::string& historyFile,
                        HttpTimeouts timeouts) {
    if (!haveEntries) return {};
    std::string bytes;
    int error = 0;
    if (!DownloadBytes(url, bytes, error, timeouts) || bytes.empty()) return {};
    // The file gets the bytes as served, so that nothing is lost to a round trip through UTF-8.
    AppendHistoryFile(historyFile, bytes);
    // The append result is ignored, so the notes are still shown when the history file cannot be
    // written.
    return SplitHistory(platform::Cp949ToUtf8(bytes));
}

}  // namespace updater
