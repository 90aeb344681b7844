/*
 * Reads and writes INI-style profile files made of bracketed section headers and key=value
 * entries, with names compared case-insensitively. Every call reads the whole file through ReadAll
 * and ReadLines, and Parse classifies each line without copying it. Lookup serves both getters and
 * takes the first matching entry of the first section with that name. WriteProfileString rebuilds
 * the file from the lines it read, changing or adding one line and keeping every other line's
 * bytes and line end, then writes a temporary file and renames it over the original. Nothing is
 * cached, so each call sees the file as it is on disk.
 */
#include "platform/profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {
namespace {

// Folds only ASCII A-Z, so bytes of 0x80 and above must match exactly; "Ab" equals "aB", but not
// "Ab " because the lengths are compared first.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Returns a view into the same buffer, so the text it came from must outlive the result.
std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Keeping the line end apart from the text lets a rewrite give back each untouched line with
// exactly the bytes it was read with.
struct Line {
    std::string text;  // without the line end
    std::string eol;   // the line end as the file had it: "\r\n", "\n", or none for an unended last line
};

// name and value view the text passed to Parse, so a ParsedLine is usable only while that text is
// alive and unchanged.
struct ParsedLine {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string_view name;   // section or key name
    std::string_view value;  // entry value, trimmed
};

ParsedLine Parse(std::string_view line) {
    ParsedLine p;
    std::string_view t = Trim(line);
    // Blank lines, and lines whose first non-blank character is ';', stay Other.
    if (t.empty() || t.front() == ';') return p;
    if (t.front() == '[') {
        // Text after the first ']' is ignored, "[ab" with no ']' is Other rather than a section,
        // and "[ x ]" names section "x".
        std::size_t close = t.find(']');
        if (close == std::string_view::npos) return p;
        p.kind = ParsedLine::Section;
        p.name = Trim(t.substr(1, close - 1));
        return p;
    }
    // Splits at the first '=', so "k=a=b" gives key "k" and value "a=b"; "=v" is an entry with an
    // empty name.
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return p;
    p.kind = ParsedLine::Entry;
    p.name = Trim(t.substr(0, eq));
    p.value = Trim(t.substr(eq + 1));
    return p;
}

enum class ReadResult { Read, Missing, Failed };

// The whole file or nothing: a read that stops part way is a failure, not a shorter file.
ReadResult ReadAll(const std::string& path, std::string& all) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only ENOENT counts as an absent file; any other open error, such as EACCES on a file without
    // read permission, is a failure the writer must not treat as an empty file.
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char buffer[1 << 14];
    ReadResult result = ReadResult::Read;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than taken as an error or as end of
        // file.
        if (n < 0 && errno == EINTR) continue;
        // An error such as EISDIR, when a directory was opened, reports Failed even after earlier
        // bytes were appended, so callers never use the partial text.
        if (n < 0) {
            result = ReadResult::Failed;
            break;
        }
        if (n == 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
}

ReadResult ReadLines(const std::string& path, std::vector<Line>& lines, bool& crlf) {
    std::string all;
    const ReadResult result = ReadAll(path, all);
    if (result != ReadResult::Read) return result;
    // A single CRLF anywhere makes crlf true; it picks the line end for the lines the writer adds.
    crlf = all.find("\r\n") != std::string::npos;
    std::size_t pos = 0;
    // Splits only at LF, and a CR directly before the LF joins the line end: "A\r\r\nB" gives text
    // "A\r" ending "\r\n", then "B" with no end. An empty file gives no lines.
    while (pos < all.size()) {
        std::size_t nl = all.find('\n', pos);
        std::size_t end = nl == std::string::npos ? all.size() : nl;
        std::string text = all.substr(pos, end - pos);
        std::string eol;
        if (nl != std::string::npos) {
            eol = "\n";
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
                eol = "\r\n";
            }
        }
        lines.push_back({std::move(text), std::move(eol)});
        // Stopping at the end of the buffer means a final LF does not add an empty last line.
        pos = nl == std::string::npos ? all.size() : nl + 1;
    }
    return ReadResult::Read;
}

// Finds the value of section/key; returns false when any of them is missing.
bool Lookup(const std::string& path, std::string_view section, std::string_view key, std::string& value) {
    std::vector<Line> lines;
    bool crlf = false;
    // A missing, unreadable or failed file reads the same as a missing key.
    if (ReadLines(path, lines, crlf) != ReadResult::Read) return false;
    bool inSection = false;
    bool seenSection = false;
    for (const Line& line : lines) {
        ParsedLine p = Parse(line.text);
        if (p.kind == ParsedLine::Section) {
            // Only the first section of a name counts, as with the Windows calls.
            if (inSection) return false;
            inSection = !seenSection && EqualsNoCase(p.name, section);
            seenSection = seenSection || inSection;
        } else if (inSection && p.kind == ParsedLine::Entry && EqualsNoCase(p.name, key)) {
            // Copied here because p.value views a line that is gone once lines goes out of scope.
            value.assign(p.value);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t bufferSize) {
    std::string value;
    // The default is used as given, without the quote stripping applied to values from the file.
    if (!Lookup(path, section, key, value)) {
        value.assign(defaultValue);
    } else if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
               value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    // bufferSize counts room for a terminator, so at most bufferSize - 1 bytes come back: with 5,
    // "ABCDEFGHIJ" gives "ABCD", and with 0 the result is empty.
    if (bufferSize == 0) return {};
    if (value.size() > bufferSize - 1) value.resize(bufferSize - 1);
    return value;
}

int GetProfileInt(const std::string& path, std::string_view section, std::string_view key, int defaultValue) {
    std::string value;
    // A key that is present but has no digits, such as "abc" or an empty value, gives 0 rather
    // than the default.
    if (!Lookup(path, section, key, value)) return defaultValue;
    std::size_t i = 0;
    bool negative = false;
    // At most one sign is read before the digits; "-5" gives -5 and "+7" gives 7.
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    long long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 + (value[i] - '0');
        // Clamping at every step keeps n small and the result within int: "99999999999" gives
        // 2147483647, or -2147483647 with a minus sign.
        if (n > 0x7fffffffLL) n = 0x7fffffffLL;
    }
    return static_cast<int>(negative ? -n : n);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    std::vector<Line> lines;
    bool crlf = false;
    // The file is written again whole from what was read; only a file that is not there starts empty.
    if (ReadLines(path, lines, crlf) == ReadResult::Failed) return false;
    const std::string entry = std::string(key) + "=" + std::string(value);
    // Lines of ours end as the file's lines mostly do; every other line keeps its bytes.
    const std::string eol = crlf ? "\r\n" : "\n";

    // Searches only the first section of the name, as Lookup does, so the written value is the one
    // the getters return.
    std::size_t sectionAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ParsedLine p = Parse(lines[i].text);
        if (p.kind == ParsedLine::Section && EqualsNoCase(p.name, section)) {
            sectionAt = i;
            break;
        }
    }
    if (sectionAt == lines.size()) {
        // A blank line separates a new section from what comes before it, unless the file is empty
        // or already ends in a blank line.
        if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back({"", eol});
        lines.push_back({"[" + std::string(section) + "]", eol});
        lines.push_back({entry, eol});
    } else {
        std::size_t insertAt = sectionAt + 1;
        bool replaced = false;
        // The scan stops at the next header; a found key has its text replaced in place and keeps
        // its old line end.
        for (std::size_t i = sectionAt + 1; i < lines.size(); ++i) {
            ParsedLine p = Parse(lines[i].text);
            if (p.kind == ParsedLine::Section) break;
            if (p.kind == ParsedLine::Entry && EqualsNoCase(p.name, key)) {
                lines[i].text = entry;
                replaced = true;
                break;
            }
            // insertAt follows the last non-blank line of the section: for "[A]", "x=1", "", "[B]"
            // it ends at 2, so the new entry goes after x=1 and before the separating blank line.
            if (!Trim(lines[i].text).empty()) insertAt = i + 1;
        }
        if (!replaced) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), {entry, eol});
    }

    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i].text;
        // A line that ended the file without a line end gets one only when something now follows it.
        out += lines[i].eol.empty() && i + 1 < lines.size() ? eol : lines[i].eol;
    }
    // The process ID keeps two processes writing the same profile from sharing one temporary file.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        // Flushing before the check makes errors in buffered data show in the stream state while
        // the temporary file can still be removed.
        f.flush();
        if (!f) {
            f.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    // rename replaces the path in one step, so readers see either the old file or the new one; on
    // failure the temporary file is removed and the original stays as it was.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
