#pragma once
#include "messageboxes.h"

namespace updater {

// Message boxes of Qt; a call from the worker thread is carried over to the window thread and waits.
class QtMessageBoxes final : public MessageBoxes {
  public:
    MbResult Show(const std::string& text, const std::string& caption, MbIcon icon,
                  MbButtons buttons) override;
};

}  // namespace updater
