#include "safepath.h"

#include "platform/cp949.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace updater {
namespace {

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool IsInside(const std::string& real, const std::string& realRoot) {
    if (real == realRoot) return true;
    std::string prefix = realRoot == "/" ? realRoot : realRoot + "/";
    return real.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool IsSafeRelativeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    // A name the version file cannot hold exactly would come back as another name (or as the same name
    // as another file), and a file that failed could then look installed.
    if (!platform::Utf8ToCp949(name)) return false;
    for (char c : name)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find('/', start);
        std::string_view part =
            name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return false;
        if (end == std::string_view::npos) return part != ".";
        start = end + 1;
    }
    return true;
}

bool MakeDirectoriesInside(const std::string& root, std::string_view relativeFolder, int& error) {
    const std::string realRoot = RealPath(root);
    if (realRoot.empty()) {
        error = errno;
        return false;
    }
    std::string path = root;
    std::size_t start = 0;
    while (start < relativeFolder.size()) {
        auto end = relativeFolder.find('/', start);
        std::string_view part = relativeFolder.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? relativeFolder.size() : end + 1;
        if (part.empty() || part == ".") continue;
        path.append(part);
        path += '/';
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
        // Checked after every part, so that a link inside the folder cannot lead a later mkdir astray.
        std::string real = RealPath(path);
        if (real.empty()) {
            error = errno;
            return false;
        }
        if (!IsInside(real, realRoot)) {
            error = EXDEV;
            return false;
        }
    }
    return true;
}

}  // namespace updater
