/*
 * Takes an exclusive, non-blocking flock on a file in the chosen folder. It records whether the
 * lock was acquired, held elsewhere or impossible, and keeps the descriptor open only while the
 * lock is held.
 */
#include "instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace updater {

InstanceLock::InstanceLock(const std::string& name, std::string folder) {
    if (folder.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        folder = runtime && *runtime ? runtime : "/tmp";
    }
    fd_ = ::open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;  // no lock possible: carry on unguarded, as a failed mutex creation would
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Acquired;
        return;
    }
    // EWOULDBLOCK means another open file holds the lock. Any other flock failure leaves
    // Unavailable, and the descriptor is closed either way.
    state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    ::close(fd_);
    fd_ = -1;
}

InstanceLock::~InstanceLock() {
    Release();
}

void InstanceLock::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace updater
