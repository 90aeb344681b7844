/*
 * Builds code tables from server rows sorted by CodeNumber, and looks entries up by a linear scan
 * that returns the first match.
 */
#include "core/codetable.h"

#include <algorithm>
#include <limits>

namespace core {

CodeTable::CodeTable(std::vector<CodeEntry> entries) : entries_(std::move(entries)) {}

const CodeEntry* CodeTable::FindCode(std::string_view code) const {
    for (const auto& e : entries_)
        if (e.code == code) return &e;
    return nullptr;
}

const CodeEntry* CodeTable::FindName(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

// Example: " -12x" skips the blank, takes the minus, reads 12 and stops at 'x', giving -12; "abc"
// reads no digit and gives 0.
std::int64_t CodeNumber(std::string_view code) {
    std::size_t i = 0;
    while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
    bool negative = false;
    if (i < code.size() && (code[i] == '+' || code[i] == '-')) negative = code[i++] == '-';
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i) {
        const int digit = code[i] - '0';
        // value*10+digit fits only while value <= (max-digit)/10; past that the result is clamped,
        // to the minimum when negative.
        if (value > (kMax - digit) / 10) return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

CodeTable ParseCodeTable(const protocol::RowList& rows) {
    std::vector<std::pair<std::int64_t, CodeEntry>> keyed;
    keyed.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // id is left at -1 here.
        CodeEntry e;
        // fields keeps the whole row for callers that need columns past the name.
        e.fields = rows.row(r, 2);
        e.code = e.fields[0];
        e.name = e.fields[1];
        keyed.emplace_back(CodeNumber(e.code), std::move(e));
    }
    // A stable sort keeps the server's order among equal numbers: "A" and "B", both 0, stay in the
    // order received.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CodeEntry> entries;
    entries.reserve(keyed.size());
    for (auto& k : keyed) entries.push_back(std::move(k.second));
    return CodeTable(std::move(entries));
}

}  // namespace core
