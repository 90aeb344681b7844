#pragma once
// The single-instance guard "TROVANEX I": an advisory lock on a file of that name in the user's runtime
// folder. The lock goes with the object (or the process).
#include <memory>
#include <string>

namespace updater {

class InstanceLock {
  public:
    enum class State { Acquired, HeldElsewhere, Unavailable };

    // folder empty: $XDG_RUNTIME_DIR, else /tmp.
    explicit InstanceLock(const std::string& name, std::string folder = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    void Release();

  private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};

inline constexpr const char* kInstanceLockName = "TROVANEX I";

}  // namespace updater
