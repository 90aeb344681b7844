/*
 * Implements the test helpers: an HTTP server on a loopback port running on its own thread,
 * temporary folders, sockets that refuse or ignore connections, and small file utilities. The
 * handler records every requested path and looks up what to send under one mutex, checking items
 * put by the test first and files in the served folder second. It then answers outside the lock in
 * one of three delivery modes. Put, ServeFolder and Requests share that mutex with the handler
 * thread, so a test can change content while the server runs.
 */
#include "testserver.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace updater::test {

TestServer::TestServer() {
    // Every GET comes here; a path without the fixed prefix is still recorded and then answered
    // with 404.
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string prefix = "/vsq/_update_quick/";
        Item item;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(req.path);
            // An item put under the exact relative path wins over a file of the same name in the
            // served folder, and a path containing ".." is never read from the folder.
            if (req.path.compare(0, prefix.size(), prefix) == 0) {
                auto it = items_.find(req.path.substr(prefix.size()));
                if (it != items_.end()) {
                    item = it->second;
                    found = true;
                } else if (!folder_.empty() && req.path.find("..") == std::string::npos &&
                           Exists(folder_ + req.path.substr(prefix.size()))) {
                    item = Item{ReadFile(folder_ + req.path.substr(prefix.size())), Mode::Normal};
                    found = true;
                }
            }
        }
        if (!found) {
            res.status = 404;
            return;
        }
        // The body is shared with the content providers, which run after this handler returns, so
        // it must outlive the handler's locals.
        auto body = std::make_shared<std::string>(std::move(item.body));
        switch (item.mode) {
            case Mode::Normal:
                res.set_content(*body, "application/octet-stream");
                break;
            case Mode::Chunked:
                // The whole body goes out as one chunk with no length header, so the client cannot
                // learn the size beforehand.
                res.set_chunked_content_provider("application/octet-stream",
                                                 [body](std::size_t, httplib::DataSink& sink) {
                                                     sink.write(body->data(), body->size());
                                                     sink.done();
                                                     return true;
                                                 });
                break;
            case Mode::Short:
                // Promises twice the bytes, sends half of them and drops the connection.
                res.set_content_provider(body->size() * 2, "application/octet-stream",
                                         [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                             // Called again at the next offset after the first
                                             // write. Returning false once the offset reaches the
                                             // body size ends the response short; for a 10-byte
                                             // body, 20 bytes are promised, 10 are written at
                                             // offset 0, and offset 10 ends it.
                                             if (offset >= body->size()) return false;
                                             sink.write(body->data(), body->size());
                                             return true;
                                         });
                break;
        }
    });
    // Binding first yields the port before the server thread starts; a port of zero or less means
    // binding failed, and the constructor throws.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no port for the test server");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing until the loop has begun, and a test that ends quickly would then wait forever
    // on the thread.
    while (!server_.is_running()) std::this_thread::yield();
}

TestServer::~TestServer() {
    // stop must come before join, because the listen loop on the thread only returns after stop.
    server_.stop();
    thread_.join();
}

void TestServer::Put(const std::string& path, std::string body, Mode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A later Put for the same path replaces the earlier item and its mode.
    items_[path] = Item{std::move(body), mode};
}

void TestServer::ServeFolder(std::string folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    folder_ = std::move(folder);
}

std::vector<std::string> TestServer::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy is taken under the lock, so the caller can read it while further requests arrive.
    return requests_;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trovanex-XXXXXX").string();
    // mkdtemp replaces the trailing X's in the buffer in place, giving the name of a new unique
    // folder.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // The trailing slash lets callers append file names directly.
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code overload is used so that a failed removal never throws from the destructor.
    std::filesystem::remove_all(path_, ec);
}

namespace {

// A TCP socket bound to a free loopback port; its port number through `port`.
int BoundLoopbackSocket(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero from value-initialisation, so the kernel picks a free one; getsockname
    // then reads back which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The fd check comes first, so bind is never called on a failed socket.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("no loopback port");
    port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

RefusingPort::RefusingPort() {
    // The socket is bound but never listens, so connecting to this port is refused.
    fd_ = BoundLoopbackSocket(port_);
}

RefusingPort::~RefusingPort() {
    ::close(fd_);
}

SilentListener::SilentListener() {
    fd_ = BoundLoopbackSocket(port_);
    // The kernel completes up to a small backlog of connections without any accept, so a client
    // connects and then waits for an answer that never comes.
    if (::listen(fd_, 4) != 0) throw std::runtime_error("listen failed");
}

SilentListener::~SilentListener() {
    ::close(fd_);
}

// A file that cannot be opened yields an empty string, because nothing is read from it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Parent folders are created first, so a test can write a nested path in one call.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path) {
    // symlink_status does not follow links, so a link counts as existing even when its target is
    // missing.
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

}  // namespace updater::test
