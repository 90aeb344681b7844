/*
 * Formats amounts with thousands commas and reads cell texts as numbers for display and sorting.
 * CellInteger and NumericCellKey share ReadInteger, which takes characters from a lambda that
 * returns 0 at the end. NumericCellKey's lambda skips every comma, so "1,200" reads as 1200.
 * DecimalCellKey parses with from_chars instead.
 */
#include "lists/formatamount.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace lists {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads blanks, a sign and digits from the characters that next() hands out (0 at the end).
template <typename Next>
std::int32_t ReadInteger(Next next) {
    char c = next();
    while (IsBlank(c)) c = next();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = next();
    }
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    // Digits after the value reaches 2^31 are read but dropped, so the 64-bit value cannot
    // overflow and still clamps: "99999999999" stops at 9999999999 and returns the 32-bit maximum,
    // while "-2147483648" gives exactly the minimum.
    for (; c >= '0' && c <= '9'; c = next())
        if (value < kLimit) value = value * 10 + (c - '0');
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::string FormatAmount64(std::int64_t value) {
    // The magnitude as unsigned, so that the most negative value has one too.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[32];
    int n = 0;
    do {
        // Digits are stored least significant first, with a comma before every fourth digit. For
        // 1234567 the buffer holds 7,6,5,',',4,3,2,',',1, which reads back as "1,234,567". A comma
        // is only ever put before a digit, so none comes before the sign.
        if (n % 4 == 3) digits[n++] = ',';
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    std::string out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    if (value < 0) out.push_back('-');
    while (n) out.push_back(digits[--n]);
    return out;
}

std::string FormatAmount(std::int32_t value) {
    return FormatAmount64(value);
}

std::int32_t CellInteger(std::string_view text) {
    std::size_t i = 0;
    return ReadInteger([&] { return i < text.size() ? text[i++] : '\0'; });
}

std::int32_t NumericCellKey(std::string_view text) {
    std::size_t i = 0;
    return ReadInteger([&] {
        while (i < text.size() && text[i] == ',') ++i;
        return i < text.size() ? text[i++] : '\0';
    });
}

double DecimalCellKey(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    // from_chars takes a leading '-' but not a '+', so the '+' is skipped here.
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0;
    // When no number starts at i, as in "" or "abc", ec reports an error and the key is 0.
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0;
}

}  // namespace lists
