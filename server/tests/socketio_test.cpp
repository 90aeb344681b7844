// A frame's head and body sent together arrive whole and in order, however the socket splits them.
#include "socketio.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

TEST(SocketIo, HeadAndBodyArriveWholeThroughASmallSendBuffer) {
    // The cases cover a head alone, a three-byte body, a 3 MiB body far larger than the 4096-byte
    // send buffer, and an empty head before a large body.
    struct Case {
        std::size_t head, body;
    } cases[] = {{8, 0}, {8, 3}, {8, 3 << 20}, {0, 100000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.head) + "+" + std::to_string(c.body));
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        int small = 4096;
        ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        std::string head(c.head, '\0'), body(c.body, '\0');
        for (std::size_t i = 0; i < head.size(); ++i) head[i] = static_cast<char>('A' + i);
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);

        std::string got;
        // The reader drains the other end at the same time, because SendAll on this thread would
        // otherwise block once the small buffer fills.
        std::thread reader([&] {
            char buf[1000];
            for (ssize_t n; (n = ::read(fds[1], buf, sizeof buf)) > 0;)
                got.append(buf, static_cast<std::size_t>(n));
        });
        EXPECT_TRUE(server::SendAll(fds[0], head, body));
        ::close(fds[0]);
        reader.join();
        ::close(fds[1]);
        EXPECT_TRUE(got == head + body) << "received " << got.size() << " bytes";
    }
}

TEST(SocketIo, SendingToAClosedPeerFailsWithoutASignal) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ::close(fds[1]);
    // The closed peer makes the write fail; the test passes only if SendAll returns false and
    // SIGPIPE does not end the process.
    EXPECT_FALSE(server::SendAll(fds[0], "head", std::string(100000, 'x')));
    ::close(fds[0]);
}

}  // namespace
