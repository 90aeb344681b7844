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
    EXPECT_TRUE(head->body.empty());

    for (const char* missing :
         {"/vsq/_update_quick/nothing.txt", "/vsq/_update_quick/bin", "/other/list.txt"}) {
        auto r = http.Get(missing);
        ASSERT_TRUE(r) << missing;
        EXPECT_EQ(r->status, 404) << missing;
    }
}

TEST_F(HttpTest, NothingOutsideTheFolderIsReachable) {
    EXPECT_EQ(RawStatus("/vsq/_update_quick/list.txt"), "HTTP/1.1 200 OK");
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
