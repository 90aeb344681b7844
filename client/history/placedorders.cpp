/*
 * Records the orders this program sent, in memory and in an append-only text file, so a history
 * row can later be matched to its order and given its 물품명. The file holds a header line, then one
 * line per order with eight tab-separated fields. The first field is the send time in seconds; the
 * rest are escaped so tabs and line ends cannot split a record. The constructor loads the file
 * once and rewrites it trimmed when it has grown too long. Add appends to both the vector and the
 * file, and GoodsNameOf searches the vector.
 */
#include "history/placedorders.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>

#include "history/historylist.h"

namespace history {
namespace {

// A file whose first line differs from this is not read at all.
constexpr const char* kHeader = "ZelvorinPlacedOrders 1";
constexpr std::size_t kMemo = 16;
constexpr std::size_t kReservation = 17;
// Send time, order number, orderer, origin, destination, memo, reservation and 물품명, in the order
// Line writes them.
constexpr std::size_t kFields = 8;

// 접수일자 ("yyyy-MM-dd HH:mm:ss", local time) in seconds.
std::optional<std::time_t> AcceptedAt(std::string_view text) {
    // The field widths read "2026-12-01 09:00:00" as 2026, 12, 1, 9, 0, 0; fewer than six numbers
    // gives no time.
    std::tm tm{};
    if (std::sscanf(std::string(text).c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &tm.tm_year, &tm.tm_mon,
                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
        return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // -1 lets mktime decide whether summer time applies at that local time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

// A field on one line: the tab between fields and the line ends a 메모 holds are written as escapes.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            // The backslash itself is escaped, so SplitLine can tell an escape from a written
            // backslash. A memo of a, tab, b is written as the four characters a\tb.
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::optional<std::vector<std::string>> SplitLine(const std::string& line) {
    // Starts with one empty field, so an empty line gives one field and is rejected below. A raw
    // tab can only be a separator, because Escape never leaves one inside a field.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\') {
            // A trailing backslash, or one followed by anything but \, t, n or r, makes the whole
            // line unreadable.
            if (++i == line.size()) return std::nullopt;
            switch (line[i]) {
                case '\\':
                    fields.back().push_back('\\');
                    break;
                case 't':
                    fields.back().push_back('\t');
                    break;
                case 'n':
                    fields.back().push_back('\n');
                    break;
                case 'r':
                    fields.back().push_back('\r');
                    break;
                default:
                    return std::nullopt;
            }
        } else {
            fields.back().push_back(c);
        }
    }
    if (fields.size() != kFields) return std::nullopt;
    return fields;
}

std::string Line(const order::PlacedOrder& p) {
    std::string line = std::to_string(static_cast<long long>(p.sentAt));
    for (const std::string* f :
         {&p.orderNo, &p.orderer, &p.origin, &p.destination, &p.memo, &p.reservation, &p.goodsName})
        line += '\t' + Escape(*f);
    return line + '\n';
}

}  // namespace

PlacedOrders::PlacedOrders(std::string path) : path_(std::move(path)) {
    if (!path_.empty()) Load();
}

void PlacedOrders::Load() {
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    // A missing file, an empty file or one with another first line leaves the list empty.
    if (!in || !std::getline(in, line) || line != kHeader) return;
    while (std::getline(in, line)) {
        const auto f = SplitLine(line);
        char* end = nullptr;
        // The whole field must be a number: for "12ab", end stops at 'a'. An empty field also
        // leaves end on a '\0', which is why emptiness is checked separately.
        const long long sentAt = f ? std::strtoll((*f)[0].c_str(), &end, 10) : 0;
        // A line cut short by a program that ended while writing it is passed over.
        if (!f || (*f)[0].empty() || *end != '\0') continue;
        placed_.push_back({(*f)[1], static_cast<std::time_t>(sentAt), (*f)[2], (*f)[3], (*f)[4], (*f)[5],
                           (*f)[6], (*f)[7]});
    }
    in.close();
    // Trimming waits until more than twice kKept orders are read. 40001 orders keep the newest
    // 20000 and rewrite the file; 40000 are kept as read, so most loads do not rewrite.
    if (placed_.size() <= 2 * kKept) return;
    placed_.erase(placed_.begin(), placed_.end() - static_cast<std::ptrdiff_t>(kKept));
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << kHeader << '\n';
    for (const auto& p : placed_) out << Line(p);
}

void PlacedOrders::Add(const order::PlacedOrder& placed) {
    // An order without a 물품명 is not recorded, since GoodsNameOf could only return an empty name
    // for it.
    if (placed.goodsName.empty()) return;
    // The vector is cut back to the newest kKept once it holds twice that many. The file itself is
    // trimmed only by a later Load.
    if (placed_.size() >= 2 * kKept)
        placed_.erase(placed_.begin(), placed_.end() - static_cast<std::ptrdiff_t>(kKept));
    placed_.push_back(placed);
    if (path_.empty()) return;
    std::ifstream probe(path_, std::ios::binary);
    // A missing or empty file gets the header before its first order, so Load will accept it.
    const bool fresh = !probe || probe.peek() == std::char_traits<char>::eof();
    probe.close();
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    if (fresh) out << kHeader << '\n';
    out << Line(placed);
}

std::string PlacedOrders::GoodsNameOf(const lists::ReportList& list, std::size_t shownRow) const {
    using namespace history_field;
    if (placed_.empty() || shownRow >= list.shownCount()) return {};
    const auto accepted = AcceptedAt(list.Cell(shownRow, kAcceptedAt));
    if (!accepted) return {};
    const order::PlacedOrder* best = nullptr;
    // Starting one past the slack lets only orders within kClockSlackSeconds win. Accepted at
    // 09:05:00 and sent at 09:00:00 is a gap of 300, which qualifies; sent at 08:50:00 is 900,
    // which does not.
    long bestGap = kClockSlackSeconds + 1;
    for (const order::PlacedOrder& p : placed_) {
        if (list.Cell(shownRow, kUser) != p.orderer || list.Cell(shownRow, kOrigin) != p.origin ||
            list.Cell(shownRow, kDestination) != p.destination || list.Cell(shownRow, kMemo) != p.memo ||
            list.Cell(shownRow, kReservation) != p.reservation)
            continue;
        const long gap = std::labs(static_cast<long>(*accepted - p.sentAt));
        // Strictly less: between equal gaps, the order earlier in the vector is kept.
        if (gap < bestGap) bestGap = gap, best = &p;
    }
    return best ? best->goodsName : std::string();
}

}  // namespace history
