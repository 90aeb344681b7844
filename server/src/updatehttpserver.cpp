/*
 * Serves the files under one root folder read-only over HTTP, on a thread of its own.
 * ResolveUpdatePath maps the part of a request path after kUpdatePrefix to a file strictly inside
 * the canonical root, or refuses it. The constructor registers one GET handler that streams the
 * file from an open descriptor in kChunkBytes pieces. Listen must come before Start. Stop, which
 * the destructor also runs, ends the listen loop and joins the thread.
 */
#include "updatehttpserver.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "log.h"

namespace server {

namespace fs = std::filesystem;

std::optional<fs::path> ResolveUpdatePath(const fs::path& root, std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string_view::npos ||
        relative.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::size_t pos = 0;
    // Checks each '/'-separated segment. For example, "bin/../x" yields "bin" and then "..", which
    // is refused; empty segments from "a//b" pass here.
    while (pos <= relative.size()) {
        std::size_t slash = relative.find('/', pos);
        std::string_view segment =
            relative.substr(pos, slash == std::string_view::npos ? slash : slash - pos);
        if (segment == "..") return std::nullopt;
        if (slash == std::string_view::npos) break;
        pos = slash + 1;
    }
    std::error_code ec;
    fs::path base = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    // weakly_canonical resolves links in the part of the path that exists, so a link leading out
    // of root gives a path outside base, which the next check catches.
    fs::path target = fs::weakly_canonical(base / fs::path(std::string(relative)), ec);
    if (ec) return std::nullopt;
    // Compares whole path components, not characters. With root /u, a target /u2/x differs in the
    // first component and is refused, where a string-prefix test would accept it. The root itself
    // is refused too.
    auto [baseEnd, targetIt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    if (baseEnd != base.end() || target == base) return std::nullopt;
    return target;
}

UpdateHttpServer::UpdateHttpServer(fs::path root)
    : root_(std::move(root)), http_(std::make_unique<httplib::Server>()) {
    std::string pattern = std::string(kUpdatePrefix) + "(.*)";
    http_->Get(pattern, [this](const httplib::Request& req, httplib::Response& res) {
        // matches[1] is everything the "(.*)" of the pattern captured after the prefix.
        auto path = ResolveUpdatePath(root_, req.matches[1].str());
        std::error_code ec;
        if (!path || !fs::is_regular_file(*path, ec)) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            LogLine("http " + req.method + " " + req.path + " 404");
            return;
        }
        // Files are sent from disk a piece at a time: memory stays flat whatever their size.
        int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0) ::close(fd);
            res.status = 500;
            LogLine("http " + req.method + " " + req.path + " 500");
            return;
        }
        // The length comes from the descriptor that will be read, so Content-Length describes the
        // file as it was opened.
        const auto size = static_cast<std::size_t>(st.st_size);
        res.set_content_provider(
            size, "application/octet-stream",
            [fd](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                char buf[kChunkBytes];
                ssize_t n;
                do {
                    // pread reads at an explicit offset, so the provider needs no file position of
                    // its own; a read interrupted by a signal is retried.
                    n = ::pread(fd, buf, std::min(length, sizeof buf), static_cast<off_t>(offset));
                } while (n < 0 && errno == EINTR);
                // A file cut short under our feet ends the connection: the client sees a short body.
                if (n <= 0) return false;
                return sink.write(buf, static_cast<std::size_t>(n));
            },
            [fd](bool) { ::close(fd); });
        LogLine("http " + req.method + " " + req.path + " 200 " + std::to_string(size) + " bytes");
    });
}

UpdateHttpServer::~UpdateHttpServer() {
    Stop();
}

bool UpdateHttpServer::Listen(const std::string& address, int port, std::string& error) {
    if (port == 0) {
        // A failed bind leaves port_ at zero or below, which the check below reports.
        port_ = http_->bind_to_any_port(address);
    } else if (http_->bind_to_port(address, port)) {
        port_ = port;
    } else {
        port_ = -1;
    }
    if (port_ <= 0) {
        error = "cannot listen for HTTP on " + address + ":" + std::to_string(port);
        return false;
    }
    return true;
}

void UpdateHttpServer::Start() {
    // Set before the thread exists, so a Stop that follows Start at once still waits for the
    // listen loop instead of finding it already false.
    listening_ = true;
    thread_ = std::thread([this] {
        http_->listen_after_bind();
        listening_ = false;
    });
}

void UpdateHttpServer::Stop() {
    if (!http_) return;
    // The HTTP library ignores a stop that comes before its listen loop has started, so repeat it until
    // the loop has ended.
    while (listening_) {
        http_->stop();
        if (listening_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (thread_.joinable()) thread_.join();
}

}  // namespace server
