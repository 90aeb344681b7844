/*
 * Parses the local version file and the server's file list, and writes the version file back. Both
 * parsers use SplitPieces, which turns line breaks into commas and cuts the text into pieces; each
 * parser trims its own pieces. ParseServerList compares each listed version with the local map to
 * mark what needs an update and adds up those sizes. VersionFileBytes later writes name|version
 * lines for the entries flagged to be kept.
 */
#include "filelist.h"

#include <limits>

#include "text.h"

namespace updater {
namespace {

// The pieces are views into storage, so storage must outlive them. "a,b\r\nc" gives "a", "b" and
// "c"; an empty text gives one empty piece, never an empty vector.
std::vector<std::string_view> SplitPieces(std::string_view text, std::string& storage) {
    storage.clear();
    storage.reserve(text.size());
    for (char c : text) {
        if (c == '\r') continue;
        // Turning LF into "," means a line break and a comma end a piece alike, so neither a name
        // nor a version can contain a comma.
        storage += c == '\n' ? ',' : c;
    }
    std::vector<std::string_view> pieces;
    std::string_view rest(storage);
    while (true) {
        auto comma = rest.find(',');
        pieces.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return pieces;
}

std::string_view Trim(std::string_view s) {
    const char* blanks = " \t\v\f";
    auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

std::string_view TrimEnd(std::string_view s) {
    auto last = s.find_last_not_of(" \t\v\f");
    return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// Leading decimal digits; a number beyond the 32-bit range stops at its largest value.
std::int32_t LeadingNumber(std::string_view s) {
    // The 64-bit accumulator and the early return cap the value at INT32_MAX before it can
    // overflow: "99999999999" gives 2147483647. "12kb" gives 12, and text without a leading digit
    // gives 0.
    std::int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(n);
}

// The hash in lowercase hex, whatever case the list used; empty when the text is no SHA-256.
std::string Sha256Hex(std::string_view s) {
    // Any other length, or a character outside hex such as 'g', gives an empty result.
    if (s.size() != 64) return {};
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    }
    return out;
}

}  // namespace

VersionMap ParseVersionText(std::string_view text) {
    VersionMap map;
    std::string storage;
    for (std::string_view piece : SplitPieces(text, storage)) {
        piece = Trim(piece);
        auto bar = piece.find('|');
        // A piece with no "|" or an empty name is skipped, and a later duplicate name overwrites
        // the earlier one. "a.dll|3" maps a.dll to "3", while "|3" is dropped.
        if (piece.empty() || bar == std::string_view::npos || bar == 0) continue;
        map[std::string(piece.substr(0, bar))] = std::string(piece.substr(bar + 1));
    }
    return map;
}

FileList ParseServerList(std::string_view text, const VersionMap& local) {
    FileList list;
    std::string storage;
    auto pieces = SplitPieces(text, storage);
    // front() is valid because SplitPieces always returns at least one piece; the caption is kept
    // untrimmed.
    list.caption = std::string(pieces.front());
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::string_view piece = Trim(pieces[i]);
        if (piece.empty()) continue;
        auto bar1 = piece.find('|');
        if (bar1 == std::string_view::npos || bar1 == 0) continue;
        auto bar2 = piece.find('|', bar1 + 1);
        // A piece needs two bars, so "name|1.0" without a size is skipped.
        if (bar2 == std::string_view::npos) continue;
        UpdateFileInfo e;
        e.name = std::string(piece.substr(0, bar1));
        // Blanks at the end of a version would not survive the version file (its lines are read trimmed):
        // the file would look changed at every start.
        e.version = std::string(TrimEnd(piece.substr(bar1 + 1, bar2 - bar1 - 1)));
        std::string_view after = piece.substr(bar2 + 1);
        // For "name|1.0|2048|<hash>", after is "2048|<hash>" and the size is 2048.
        e.size = LeadingNumber(after);
        // An optional hash after the size; older updaters stop reading at the size.
        if (auto bar3 = after.find('|'); bar3 != std::string_view::npos) {
            std::string_view hash = Trim(after.substr(bar3 + 1));
            // Only the text up to a fourth bar counts as the hash.
            hash = hash.substr(0, hash.find('|'));
            e.sha256 = Sha256Hex(hash);
            // Set only when hash text was given but is not 64 hex digits; an empty hash field
            // leaves both sha256 and this flag unset.
            e.unreadableHash = e.sha256.empty() && !hash.empty();
        }
        e.keepInVersionFile = true;
        auto it = local.find(e.name);
        // An exact string compare, so "1.0" and "1.00" differ; a name missing from the local map
        // always needs an update.
        e.needsUpdate = it == local.end() || it->second != e.version;
        if (e.needsUpdate) {
            list.totalSize += e.size;
            ++list.updateCount;
        }
        list.entries.push_back(std::move(e));
    }
    return list;
}

std::string VersionFileBytes(const std::vector<UpdateFileInfo>& entries) {
    std::string out;
    for (const auto& e : entries)
        if (e.keepInVersionFile) out += Cp949Lenient(e.name + "|" + e.version) + "\n";
    return out;
}

}  // namespace updater
