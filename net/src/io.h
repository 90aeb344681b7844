#pragma once
// Socket waits and transfers for the connection object. Every wait also watches a wake descriptor so that
// closing the handle ends it at once, whatever time-out the packet asked for.
#include <chrono>
#include <cstddef>

namespace znet {

// Poll time-out for a packet time-out: -1 waits without limit; otherwise whole seconds only, so that
// anything below 1000 ms polls without waiting.
int PollMillis(int timeoutMs);

enum class WaitResult { Ready, TimedOut, Failed, Woken };

// Waits for events on fd for at most pollMs (-1 = no limit), resuming after signals with the time left.
// wakeFd may be -1. On Failed, errno holds the cause.
WaitResult WaitFor(int fd, short events, int pollMs, int wakeFd);

// code: the errno of the failing call, or 0 when there is none (time-out, peer closed).
struct IoResult {
    bool ok = false;
    int code = 0;
};

// The end of an exchange as a whole, however many waits it takes; an unlimited one never comes.
class Deadline {
  public:
    // timeoutMs < 0: no limit.
    static Deadline After(int timeoutMs);
    // For a poll: -1 without limit, 0 once the deadline has passed.
    int MillisLeft() const;

  private:
    bool unlimited_ = true;
    std::chrono::steady_clock::time_point at_{};
};

// Receives exactly n bytes; each wait for more is bounded by timeoutMs (see PollMillis). waitFirst: the
// bytes are probably not there yet, so wait before the first read.
IoResult ReceiveExact(int fd, void* buffer, std::size_t n, int timeoutMs, int wakeFd, bool waitFirst = false);

// Receives what one read delivers (at most n bytes) after waiting for readability; -1 on failure with
// code set, 0 never (a closed peer is a failure with code 0).
long ReceiveSome(int fd, void* buffer, std::size_t n, int timeoutMs, int wakeFd, int& code,
                 bool waitFirst = false);

// As ReceiveExact and ReceiveSome, but all their waits together end at the deadline.
IoResult ReceiveExactBy(int fd, void* buffer, std::size_t n, const Deadline& deadline, int wakeFd);
long ReceiveSomeBy(int fd, void* buffer, std::size_t n, const Deadline& deadline, int wakeFd, int& code);

// Sets the socket's own receive time-out to what PollMillis gives for timeoutMs (none for -1).
bool SetReceiveTimeout(int fd, int timeoutMs);

// One blocking read bounded by the socket's receive time-out (see SetReceiveTimeout): a reply that is
// still on its way costs one system call instead of a poll and a read. Closing the handle shuts the
// socket down, which ends the read as well. After a signal the rest of the time is waited with a poll.
long ReceiveBlocking(int fd, void* buffer, std::size_t n, int timeoutMs, int wakeFd, int& code);

struct SendResult {
    bool ok = false;
    std::size_t sent = 0;  // bytes that left before the failure
    int code = 0;
};

// Sends both pieces with as few system calls as the socket allows; a closed peer never raises SIGPIPE.
SendResult SendAll(int fd, const void* head, std::size_t headSize, const void* body, std::size_t bodySize);

}  // namespace znet
