#pragma once
// Every message box of the updater goes through this seam; tests answer it from a script.
#include <string>

namespace updater {

enum class MbIcon { None, Stop, Warning, Information };
enum class MbButtons { Ok, YesNo };
enum class MbResult { Ok, Yes, No };

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // Texts are UTF-8. May be called from the worker thread.
    virtual MbResult Show(const std::string& text, const std::string& caption, MbIcon icon,
                          MbButtons buttons) = 0;
};

// The caption of the framework's boxes for the whole run.
inline constexpr const char* kAppCaption = "퀵접수 자동 업데이트";

}  // namespace updater
