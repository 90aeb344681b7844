/*
 * Low-level socket I/O for the connection: waits that a wake descriptor can cut short, reads
 * bounded by a per-call time-out or by one shared deadline, and a gather send of header and body.
 * Per-call time-outs pass through PollMillis, which rounds down to whole seconds; anything under a
 * second means no waiting, and -1 means no limit. Failures return false or -1 with an errno-style
 * code, where code 0 means a time-out or the peer closing. The Deadline variants spend one bound
 * across every wait of a frame.
 */
#include "io.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>

#include <cerrno>
#include <chrono>
#include <climits>

namespace znet {

// Examples: 2500 gives 2000, 999 gives 0, -1 gives -1, and any other negative value gives 0.
int PollMillis(int timeoutMs) {
    if (timeoutMs == -1) return -1;
    if (timeoutMs < 1000) return 0;
    return (timeoutMs / 1000) * 1000;
}

WaitResult WaitFor(int fd, short events, int pollMs, int wakeFd) {
    using Clock = std::chrono::steady_clock;
    // After an interrupted poll, the remaining time is measured from this deadline, so signals do
    // not restart the full wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(pollMs < 0 ? 0 : pollMs);
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    int left = pollMs;
    for (;;) {
        int r = ::poll(fds, count, left);
        if (r > 0) {
            // The wake descriptor takes precedence over a ready socket; ECANCELED lets callers
            // reading errno tell a cancellation apart.
            if (count == 2 && (fds[1].revents & POLLIN)) {
                errno = ECANCELED;
                return WaitResult::Woken;
            }
            // POLLNVAL means fd is not an open descriptor.
            if (fds[0].revents & POLLNVAL) {
                errno = EBADF;
                return WaitResult::Failed;
            }
            // Errors and hang-ups count as ready: the following call reports them with its own code.
            return WaitResult::Ready;
        }
        if (r == 0) return WaitResult::TimedOut;
        if (errno != EINTR) return WaitResult::Failed;
        if (pollMs >= 0) {
            auto rest =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            left = rest > 0 ? static_cast<int>(rest) : 0;
        }
    }
}

namespace {

// Waits until fd can be read; false with code 0 after the time-out, else with the failure's errno.
bool WaitReadable(int fd, int pollMs, int wakeFd, int& code) {
    switch (WaitFor(fd, POLLIN, pollMs, wakeFd)) {
        case WaitResult::Ready:
            return true;
        case WaitResult::TimedOut:
            code = 0;
            return false;
        case WaitResult::Failed:
        case WaitResult::Woken:
            code = errno;
            return false;
    }
    return false;
}

// Reads what is there and waits only when nothing is. When data is unlikely to be there yet (a reply
// header right after the request), waiting first saves the read that would fail.
long ReadOnce(int fd, void* buffer, std::size_t n, int timeoutMs, int wakeFd, int& code, bool waitFirst) {
    // Every pass after the first waits, so an EAGAIN read leads to a poll instead of a spin.
    for (bool wait = waitFirst;; wait = true) {
        if (wait) {
            if (!WaitReadable(fd, PollMillis(timeoutMs), wakeFd, code)) return -1;
        }
        ssize_t r;
        do {
            // MSG_DONTWAIT keeps this read from blocking whatever SO_RCVTIMEO is set to.
            r = ::recv(fd, buffer, n, MSG_DONTWAIT);
        } while (r < 0 && errno == EINTR);
        if (r > 0) return static_cast<long>(r);
        if (r == 0) {
            code = 0;
            return -1;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            code = errno;
            return -1;
        }
    }
}

}  // namespace

// Only whole seconds reach the socket; a zero timeval (for -1 or under a second) means a blocking
// read with no time-out.
bool SetReceiveTimeout(int fd, int timeoutMs) {
    const int ms = PollMillis(timeoutMs);
    timeval tv{};
    tv.tv_sec = ms < 0 ? 0 : ms / 1000;
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

// Relies on SO_RCVTIMEO already matching timeoutMs. A blocking read that ends with EAGAIN means
// that time-out expired.
long ReceiveBlocking(int fd, void* buffer, std::size_t n, int timeoutMs, int wakeFd, int& code) {
    using Clock = std::chrono::steady_clock;
    const int ms = PollMillis(timeoutMs);
    if (ms == 0) return ReadOnce(fd, buffer, n, timeoutMs, wakeFd, code, false);
    const auto start = Clock::now();
    ssize_t r = ::recv(fd, buffer, n, 0);
    if (r > 0) return static_cast<long>(r);
    if (r == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
        code = 0;
        return -1;
    }
    if (errno != EINTR) {
        code = errno;
        return -1;
    }
    // After an interrupt only the remainder is awaited: with 5000 ms and 1200 spent, the poll gets
    // 3800.
    int rest = -1;
    if (ms > 0) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        rest = spent >= ms ? 0 : ms - static_cast<int>(spent);
    }
    switch (WaitFor(fd, POLLIN, rest, wakeFd)) {
        case WaitResult::Ready:
            return ReadOnce(fd, buffer, n, timeoutMs, wakeFd, code, false);
        case WaitResult::TimedOut:
            code = 0;
            return -1;
        case WaitResult::Failed:
        case WaitResult::Woken:
            code = errno;
            return -1;
    }
    return -1;
}

// waitFirst applies only to the first read.
IoResult ReceiveExact(int fd, void* buffer, std::size_t n, int timeoutMs, int wakeFd, bool waitFirst) {
    auto* p = static_cast<char*>(buffer);
    while (n > 0) {
        int code = 0;
        long got = ReadOnce(fd, p, n, timeoutMs, wakeFd, code, waitFirst);
        waitFirst = false;
        if (got < 0) return {false, code};
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return {true, 0};
}

long ReceiveSome(int fd, void* buffer, std::size_t n, int timeoutMs, int wakeFd, int& code, bool waitFirst) {
    return ReadOnce(fd, buffer, n, timeoutMs, wakeFd, code, waitFirst);
}

// A negative timeoutMs leaves the deadline unlimited.
Deadline Deadline::After(int timeoutMs) {
    Deadline d;
    if (timeoutMs >= 0) {
        d.unlimited_ = false;
        d.at_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    return d;
}

int Deadline::MillisLeft() const {
    if (unlimited_) return -1;
    // Rounded up, so that a wait never ends a fraction of a millisecond early and spins on a zero poll.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(at_ - std::chrono::steady_clock::now()).count();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// Reads first and waits only after EAGAIN, for at most what the deadline has left; a passed
// deadline returns -1 with code 0.
long ReceiveSomeBy(int fd, void* buffer, std::size_t n, const Deadline& deadline, int wakeFd, int& code) {
    for (;;) {
        const ssize_t r = ::recv(fd, buffer, n, MSG_DONTWAIT);
        if (r > 0) return static_cast<long>(r);
        if (r == 0) {
            code = 0;
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            code = errno;
            return -1;
        }
        const int left = deadline.MillisLeft();
        if (left == 0) {
            code = 0;
            return -1;
        }
        if (!WaitReadable(fd, left, wakeFd, code)) return -1;
    }
}

IoResult ReceiveExactBy(int fd, void* buffer, std::size_t n, const Deadline& deadline, int wakeFd) {
    auto* p = static_cast<char*>(buffer);
    while (n > 0) {
        int code = 0;
        long got = ReceiveSomeBy(fd, p, n, deadline, wakeFd, code);
        if (got < 0) return {false, code};
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return {true, 0};
}

SendResult SendAll(int fd, const void* head, std::size_t headSize, const void* body, std::size_t bodySize) {
    // Header and body go in one sendmsg call; the body entry is left out when it is empty.
    iovec iov[2] = {{const_cast<void*>(head), headSize}, {const_cast<void*>(body), bodySize}};
    int first = 0;
    const int count = bodySize > 0 ? 2 : 1;
    SendResult result;
    const std::size_t total = headSize + bodySize;
    while (result.sent < total) {
        msghdr msg{};
        msg.msg_iov = iov + first;
        msg.msg_iovlen = static_cast<std::size_t>(count - first);
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
        ssize_t r = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // A zero-byte send is reported as ECONNRESET.
            result.code = r < 0 ? errno : ECONNRESET;
            return result;
        }
        auto done = static_cast<std::size_t>(r);
        result.sent += done;
        // Skips the entries that were sent completely. For a head of 16 bytes, a body of 100 and
        // 20 bytes sent, first becomes 1 and the body entry moves 4 bytes ahead, leaving 96.
        while (first < count && done >= iov[first].iov_len) {
            done -= iov[first].iov_len;
            ++first;
        }
        if (first < count) {
            iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
            iov[first].iov_len -= done;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace znet
