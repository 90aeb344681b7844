#pragma once
// What became of each row sent from one file, kept beside that file so that opening it again never sends
// an accepted row twice. A row's line is written before its order goes out and again when the answer
// comes, and each line is flushed at once: a row whose answer line is missing was perhaps received.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace batch {

struct LoggedResult {
    std::string state;  // "접수됨", "확인 필요", ... (UTF-8)
    std::string text;   // the order number or the reason
};

class ResultLog {
  public:
    static constexpr const char* kSuffix = ".접수기록";
    static constexpr const char* kSendingMark = "보냄";
    static constexpr const char* kNotSentMark = "보내지 않음";

    explicit ResultLog(std::string path) : path_(std::move(path)) {}
    ~ResultLog();
    ResultLog(const ResultLog&) = delete;
    ResultLog& operator=(const ResultLog&) = delete;

    // The last line of each key; a row left at kSendingMark reads as "확인 필요".
    std::map<std::string, LoggedResult> Load() const;
    // False when the line could not be written: then nothing may be sent. Safe from any thread.
    bool Append(const std::string& key, const std::string& state, const std::string& text);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

}  // namespace batch
