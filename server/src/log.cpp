#include "log.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace server {

void LogLine(std::string_view line) {
    // Many lines share their second: each thread keeps the stamp of the last one it wrote, as the
    // conversion to local time takes a lock of the C library that every thread would meet.
    thread_local std::time_t stampTime = -1;
    thread_local char stamp[32];
    std::time_t t = std::time(nullptr);
    if (t != stampTime) {
        std::tm tm{};
        localtime_r(&t, &tm);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        stampTime = t;
    }
    std::string text;
    text.reserve(32 + line.size());
    text.append(stamp).append(" ").append(line).append("\n");
    // One write of the whole line under the stream's own lock: lines of several threads never mix.
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace server
