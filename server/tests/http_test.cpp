// The update folder served over HTTP by the same process.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "serverfixture.h"

namespace {

class HttpTest : public ServerFixture {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.path() / "update" / "bin");
        std::ofstream(dir_.path() / "update" / "list.txt") << "Zelvorin.exe|3\n";
        std::ofstream(dir_.path() / "update" / "bin" / "ZelvorinNet.dll", std::ios::binary)
            << std::string(70000, 'z');
        std::ofstream(dir_.path() / "secret.txt") << "keep out";
        // HTTP port 0 lets the server take a free port, which httpPort() reports.
        StartServer({"--update-root", dir_.file("update"), "--http-port", "0"});
    }

    // The status line of a request sent byte for byte, so that no client library tidies the path.
    std::string RawStatus(const std::string& target) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(server_.httpPort()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return {};
        }
        std::string req = "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
        ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        std::string reply;
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        // Returns an empty string when the connection fails, which the traversal test treats as a
        // failure.
        return reply.substr(0, reply.find("\r\n"));
    }
};

TEST_F(HttpTest, ServesFilesWithTheirLengthForGetAndHead) {
    httplib::Client http("127.0.0.1", server_.httpPort());
    auto list = http.Get("/vsq/_update_quick/list.txt");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->body, "Zelvorin.exe|3\n");

    auto dll = http.Get("/vsq/_update_quick/bin/ZelvorinNet.dll");
    ASSERT_TRUE(dll);
    EXPECT_EQ(dll->body.size(), 70000u);
    EXPECT_EQ(dll->get_header_value("Content-Length"), "70000");

    auto head = http.Head("/vsq/_update_quick/bin/ZelvorinNet.dll");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), "70000");
    // HEAD reports the full length but carries no body.
    EXPECT_TRUE(head->body.empty());

    for (const char* missing :
         {"/vsq/_update_quick/nothing.txt", "/vsq/_update_quick/bin", "/other/list.txt"}) {
        auto r = http.Get(missing);
        ASSERT_TRUE(r) << missing;
        EXPECT_EQ(r->status, 404) << missing;
    }
}

// Peak resident memory of a process, in KiB.
long PeakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST_F(HttpTest, LargeFileIsStreamedWholeWithItsLengthAndFlatMemory) {
    // Not a multiple of the piece size, and far larger than one piece.
    constexpr std::size_t kSize = 40 * 1024 * 1024 + 12345;
    // Each byte depends on its position, so a piece that is repeated, skipped or misplaced is
    // counted as wrong.
    auto byteAt = [](std::size_t i) { return static_cast<char>((i * 7 + i / 65536) & 0xFF); };
    {
        std::ofstream big(dir_.path() / "update" / "big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::size_t at = 0; at < kSize; at += block.size()) {
            std::size_t n = std::min(block.size(), kSize - at);
            for (std::size_t i = 0; i < n; ++i) block[i] = byteAt(at + i);
            big.write(block.data(), static_cast<std::streamsize>(n));
        }
    }
    const long before = PeakKiB(server_.pid());
    ASSERT_GT(before, 0);

    httplib::Client http("127.0.0.1", server_.httpPort());
    std::size_t received = 0, wrong = 0;
    std::string length;
    auto res = http.Get(
        "/vsq/_update_quick/big.bin",
        [&](const httplib::Response& r) {
            length = r.get_header_value("Content-Length");
            return true;
        },
        [&](const char* data, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) wrong += data[i] != byteAt(received + i);
            received += n;
            return true;
        });
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(length, std::to_string(kSize));
    EXPECT_EQ(received, kSize);
    EXPECT_EQ(wrong, 0u);
    // A server holding the whole file would have grown by its 40 MiB.
    EXPECT_LT(PeakKiB(server_.pid()) - before, 8 * 1024);
}

TEST_F(HttpTest, NothingOutsideTheFolderIsReachable) {
    EXPECT_EQ(RawStatus("/vsq/_update_quick/list.txt"), "HTTP/1.1 200 OK");
    // Encoded dot segments, encoded backslashes and a doubled slash must each get some status
    // other than 200, and an empty status counts as a failure too.
    for (const char* target :
         {"/vsq/_update_quick/../secret.txt", "/vsq/_update_quick/%2e%2e/secret.txt",
          "/vsq/_update_quick/bin/..%2f..%2fsecret.txt", "/vsq/_update_quick/..%5csecret.txt",
          "/vsq/_update_quick//etc/passwd", "/vsq/_update_quick/bin%5cZelvorinNet.dll"}) {
        std::string status = RawStatus(target);
        EXPECT_NE(status, "HTTP/1.1 200 OK") << target;
        EXPECT_FALSE(status.empty()) << target;
    }
}

}  // namespace
