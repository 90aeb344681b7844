#pragma once
// A NetTarget that records every notification (copying what lives only during the call) and can hold
// the worker inside a notification until released.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "zelvorin_net.h"

namespace znet::test {

class Recorder {
  public:
    struct Note {
        std::uint32_t message = 0;
        std::uintptr_t request = 0;
        std::intptr_t lparam = 0;    // as sent; pointers in it are dangling once the call returned
        std::intptr_t percent = -1;  // WM_NET_PROGRESS
        int replyType = -1;          // WM_NET_REPLY / WM_NET_FAILED with a reply
        int replyStatus = -1;
        std::string text;  // reply body or the 'M' text
    };

    Recorder();
    NetTarget* Target() { return &target_; }

    std::vector<Note> Notes() const;
    std::vector<std::uint32_t> Messages() const;
    // Waits (up to ten seconds) for a notification of this kind.
    bool WaitFor(std::uint32_t message, std::size_t count = 1) const;

    // Called inside each notification on the worker thread, after recording it.
    std::function<void(const Note&)> onNote;

    // The next notification of this kind blocks until Release().
    void HoldOn(std::uint32_t message);
    bool WaitHeld() const;
    void Release();

  private:
    static void Send(NetTarget* target, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

    NetTarget target_{};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Note> notes_;
    std::uint32_t holdOn_ = 0;
    bool held_ = false;
    bool released_ = false;
};

}  // namespace znet::test
