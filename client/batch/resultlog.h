#pragma once
// What became of each row sent from one file, kept beside that file so that opening it again never sends
// an accepted row twice. A row's line is written before its order goes out and again when the answer
// comes, and each line is flushed at once: a row whose answer line is missing was perhaps received. A place
// the user chose for a row is kept there too, so that the row need not be asked about again.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace batch {

struct LoggedResult {
    std::string state;  // "접수됨", "확인 필요", ... (UTF-8); empty when only a place was chosen
    std::string text;   // the order number or the reason
    // The place-search fields (CP949) of the 출발지 and 도착지 the user chose; empty when none was.
    std::vector<std::string> origin;
    std::vector<std::string> destination;
};

class ResultLog {
  public:
    static constexpr const char* kSuffix = ".접수기록";
    static constexpr const char* kSendingMark = "보냄";
    static constexpr const char* kNotSentMark = "보내지 않음";
    static constexpr const char* kOriginChosenMark = "출발지 선택";
    static constexpr const char* kDestinationChosenMark = "도착지 선택";

    explicit ResultLog(std::string path) : path_(std::move(path)) {}
    ~ResultLog();
    ResultLog(const ResultLog&) = delete;
    ResultLog& operator=(const ResultLog&) = delete;

    // The last result line of each key, and its last chosen places; a row left at kSendingMark reads as
    // "확인 필요".
    std::map<std::string, LoggedResult> Load() const;
    // False when the line could not be written: then nothing may be sent. Safe from any thread.
    bool Append(const std::string& key, const std::string& state, const std::string& text);
    bool AppendChoice(const std::string& key, bool origin, const std::vector<std::string>& fields);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

}  // namespace batch
