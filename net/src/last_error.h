#pragma once
// The last error of a connection. The worker and the caller's thread both set it, so it sits behind a
// mutex and is read as a copy.
#include <mutex>
#include <string>
#include <string_view>

namespace znet {

// Stands for the system text of error 13 when it means malformed data rather than a denied access.
inline constexpr const char* kInvalidDataText = "The data is invalid.";

class LastError {
  public:
    // message is CP949 already.
    void Set(int code, std::string message);
    // utf8Prefix immediately followed by the system text of code, stored as CP949.
    void SetSystem(int code, std::string_view utf8Prefix);
    int Code() const;
    std::string Message() const;

  private:
    mutable std::mutex mutex_;
    int code_ = 0;
    std::string message_;
};

}  // namespace znet
