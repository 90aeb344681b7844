#pragma once
// Blocking work without a frozen window: the work runs on a thread of its own while the UI thread keeps
// painting, timers and queued calls running, and takes no input (clicks, keys, the close box) until the
// work has ended. The user sees the wait cursor meanwhile.
#include <functional>

namespace core {

// Returns when work has returned. Called outside the UI thread or without an application object, it
// simply runs work.
void RunWithoutInput(const std::function<void()>& work);

// True while a RunWithoutInput is waiting on the UI thread.
bool IsWaitingWithoutInput();

}  // namespace core
