#pragma once
// The update notes: "title,body" from the server, shown in the history dialog and appended to
// "udhst.txt" in the working folder.
#include <string>
#include <string_view>

#include "httpsession.h"

namespace updater {

struct HistoryText {
    bool loaded = false;  // false: keep the dialog's placeholder texts
    std::string title;    // UTF-8
    std::string body;
};

// Split at the first ","; without one, both parts are the whole text.
HistoryText SplitHistory(const std::string& text);

// Appends LF CR, the bytes, LF CR. False when the file cannot be opened or written.
bool AppendHistoryFile(const std::string& path, std::string_view cp949Bytes);

// Downloads the notes, appends them to historyFile and splits them; nothing when haveEntries is false,
// the download fails or the text is empty.
HistoryText LoadHistory(bool haveEntries, const std::string& url, const std::string& historyFile,
                        HttpTimeouts timeouts = {});

inline constexpr const char* kHistoryFileName = "udhst.txt";

}  // namespace updater
