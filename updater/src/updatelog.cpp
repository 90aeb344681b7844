/*
 * Appends timestamped lines to Log_Update/<YYYYMM>/<YYYY-MM-DD>.log under the program folder,
 * creating the folders on every write. It also removes the month folder three months back. Times
 * come from the injected WallClock, so tests can fix them.
 */
#include "updatelog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace updater {
namespace {

// Room of the message buffer: 1023 characters and the terminator.
constexpr std::size_t kMaxMessageChars = 1023;

bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // write may take fewer bytes than asked, so it loops. EINTR restarts, and any other error
    // fails the line.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string UpdateLog::MonthFolderName(int year, int month) {
    return Format("%d%02d", year, month);
}

std::string UpdateLog::DayFileName(const LocalTime& t) {
    return Format("%d-%02d-%02d.log", t.year, t.month, t.day);
}

std::string UpdateLog::TimeStamp(const LocalTime& t) {
    // Unlike the folder and file names, the stamp fields are not zero-padded, so month 3 prints as
    // "3" rather than "03".
    return Format("%d-%d-%d %d:%d:%d:%d", t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

bool UpdateLog::Write(const std::string& message) {
    if (folder_.empty()) return false;
    const std::string logFolder = LogFolder();
    ::mkdir(logFolder.c_str(), 0777);
    const LocalTime now = clock_.Now();
    const std::string monthFolder = logFolder + "/" + MonthFolderName(now.year, now.month);
    ::mkdir(monthFolder.c_str(), 0777);
    const std::string path = monthFolder + "/" + DayFileName(now);

    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // One write per line: O_APPEND keeps lines of the two threads whole.
    std::string line = "[";
    // The message is cut to 1023 code points, not bytes, before conversion.
    line.append(TimeStamp(now)).append("] - ").append(Utf8Prefix(message, kMaxMessageChars));
    // Converted leniently, so a character without a CP949 code becomes "?" instead of the line
    // being lost.
    std::string bytes = Cp949Lenient(line);
    bytes.append("\r\n");
    bool ok = WriteAll(fd, bytes);
    ::close(fd);
    return ok;
}

void UpdateLog::DeleteOldLogs() {
    if (folder_.empty()) return;
    const LocalTime now = clock_.Now();
    // The arithmetic wraps the year: month 2 gives month 11 of the year before, and month 5 gives
    // month 2. Only that one month folder is removed per run.
    int year = now.month <= 3 ? now.year - 1 : now.year;
    int month = now.month <= 3 ? now.month + 9 : now.month - 3;
    DeleteFolder(LogFolder() + "/" + MonthFolderName(year, month));
}

void DeleteFolder(const std::string& path) {
    std::error_code ec;
    // remove_all does not follow symbolic links, so nothing outside the folder is touched.
    std::filesystem::remove_all(path, ec);
}

}  // namespace updater
