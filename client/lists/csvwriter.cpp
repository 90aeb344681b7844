#include "lists/csvwriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cp949.h"

namespace lists {
namespace {

bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates every folder named by the text before each '/'; existing ones are fine, failures show later
// when the file cannot be made.
void MakeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0777);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A sign, digits (plain or in groups of three after the first comma) and an optional decimal part: what
// a spreadsheet reads as a number rather than a formula, such as the amounts "-1500" and "-1,500".
bool IsPlainNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digitsFrom = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    const std::size_t lead = i - digitsFrom;
    if (lead == 0) return false;
    if (i < text.size() && text[i] == ',') {
        if (lead > 3) return false;
        while (i < text.size() && text[i] == ',') {
            if (text.size() - i < 4) return false;
            for (std::size_t k = 1; k <= 3; ++k)
                if (!IsDigit(text[i + k])) return false;
            i += 4;
        }
        if (i < text.size() && IsDigit(text[i])) return false;
    }
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionFrom = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == fractionFrom) return false;
    }
    return i == text.size();
}

// Spreadsheets evaluate a cell that starts with one of these; a leading apostrophe makes them show it as
// text (the apostrophe itself is not shown).
bool StartsLikeFormula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos &&
           !IsPlainNumber(text);
}

}  // namespace

std::string SavedFilePath(const std::string& folder, std::string_view prefix, std::string_view branch,
                          std::string_view loginId, const std::tm& localTime, std::string_view extension) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%y%m%d-%H%M%S", &localTime);
    std::string name;
    name.append(prefix).append(branch).append("_").append(loginId).append("_").append(stamp);
    std::string clean;
    for (char c : name)
        if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) clean.push_back(c);
    return folder + clean + std::string(extension);
}

std::string ExportPath(const std::string& workFolder, std::string_view prefix, std::string_view branch,
                       std::string_view loginId, const std::tm& localTime) {
    return SavedFilePath(workFolder + kExportFolder, prefix, branch, loginId, localTime, ".csv");
}

void AppendCsvLine(std::string& out, const std::vector<std::string_view>& fields) {
    for (std::string_view f : fields) {
        out.push_back('"');
        if (StartsLikeFormula(f)) out.push_back('\'');
        for (char c : f) {
            if (c == '"') out.push_back('"');
            out.push_back(c);
        }
        out += "\",";
    }
    out += "\r\n";
}

int WriteCsv(const std::string& path, const ReportList& list, const std::vector<std::size_t>& columns) {
    MakeFolders(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;

    std::vector<std::string> captions;
    std::vector<std::string_view> fields;
    for (std::size_t c : columns) captions.push_back(platform::Cp949(list.traits().columns[c].caption));
    for (const auto& caption : captions) fields.push_back(caption);
    std::string chunk;
    AppendCsvLine(chunk, fields);

    int error = 0;
    for (std::size_t r = 0; r < list.shownCount() && !error; ++r) {
        fields.clear();
        for (std::size_t c : columns) fields.push_back(list.Cell(r, c));
        AppendCsvLine(chunk, fields);
        if (chunk.size() >= 1 << 16) {
            if (!WriteAll(fd, chunk)) error = errno;
            chunk.clear();
        }
    }
    if (!error && !WriteAll(fd, chunk)) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

}  // namespace lists
