#pragma once
// What the update worker tells the update window. Every call may come from the worker thread; texts are
// passed as copies so that the window never reads a text the worker is replacing.
#include <cstdint>
#include <string>

namespace updater {

class UpdateView {
  public:
    virtual ~UpdateView() = default;
    // Message 1025: show these counter and status texts.
    virtual void ShowTexts(const std::string& counter, const std::string& status) = 0;
    virtual void SetOverallPosition(std::int64_t position) = 0;
    virtual void SetFileRange(std::int64_t maximum) = 0;
    virtual void SetFilePosition(std::int64_t position) = 0;
    // WM_CLOSE: the worker has ended.
    virtual void Close() = 0;
};

}  // namespace updater
