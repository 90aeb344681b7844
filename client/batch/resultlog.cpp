/*
 * Keeps the result log as one line per event, key, state and text split by tabs, each appended and
 * flushed under a mutex. Load reads the file from its start, lets a key's later lines replace
 * earlier ones, and turns any key still at the sending mark into an unconfirmed result with a
 * reason.
 */
#include "batch/resultlog.h"

#include <fstream>

#include "batch/batchrow.h"

namespace batch {
namespace {

// Tabs and line breaks in a state or text would cut or split the line, so they become spaces.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

constexpr char kFieldSeparator = '\x1f';

// Splits at each 0x1F; an empty text still gives one empty field, and a trailing separator gives
// an empty last field.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const auto end = text.find(kFieldSeparator, from);
        fields.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) return fields;
        from = end + 1;
    }
}

}  // namespace

ResultLog::~ResultLog() {
    if (file_) std::fclose(file_);
}

std::map<std::string, LoggedResult> ResultLog::Load() const {
    std::map<std::string, LoggedResult> results;
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        // A line cut short by a crash still names a row that was about to go out.
        const std::string key = line.substr(0, tab1);
        if (key.empty()) continue;
        // Later lines for a key overwrite what earlier ones set, so the last result line wins.
        LoggedResult& r = results[key];
        if (tab1 == std::string::npos) {
            r.state = kSendingMark;
            r.text.clear();
            continue;
        }
        std::string state =
            line.substr(tab1 + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab1 - 1);
        std::string text = tab2 == std::string::npos ? std::string() : line.substr(tab2 + 1);
        // Choice lines set only the chosen place, so a row's state survives a later choice, and a
        // key with only choices keeps an empty state.
        if (state == kOriginChosenMark || state == kDestinationChosenMark) {
            (state == kOriginChosenMark ? r.origin : r.destination) = Split(text);
            continue;
        }
        r.state = std::move(state);
        r.text = std::move(text);
    }
    for (auto& [key, r] : results) {
        if (r.state == kSendingMark) {
            r.state = StateText(RowState::Unconfirmed);
            r.text = "보낸 뒤 응답이 기록되지 않았습니다. 접수이력에서 확인해 주십시오";
        }
    }
    return results;
}

bool ResultLog::Append(const std::string& key, const std::string& state, const std::string& text) {
    std::lock_guard lock(mutex_);
    // Opened on first write in append mode and kept open until destruction; a failed open is tried
    // again on the next call.
    if (!file_) file_ = std::fopen(path_.c_str(), "ab");
    if (!file_) return false;
    const std::string line = key + "\t" + OneLine(state) + "\t" + OneLine(text) + "\n";
    // Success needs the whole line written and flushed, so a row's sending line has left the
    // program before its order goes out.
    return std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
}

bool ResultLog::AppendChoice(const std::string& key, bool origin, const std::vector<std::string>& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += kFieldSeparator;
        text += fields[i];
    }
    return Append(key, origin ? kOriginChosenMark : kDestinationChosenMark, text);
}

}  // namespace batch
