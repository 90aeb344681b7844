#pragma once
// Amounts as the lists show them, and the integer reading of a cell.
#include <cstdint>
#include <string>
#include <string_view>

namespace lists {

// Decimal with a comma between groups of three digits from the right, never right after the sign:
// 1234567 -> "1,234,567", -1234 -> "-1,234".
std::string FormatAmount(std::int32_t value);
// The same for sums that may leave the 32-bit range.
std::string FormatAmount64(std::int64_t value);

// Reads a cell as atoi does: leading blanks, an optional sign, then digits up to the first other
// character; no digits give 0. A value past the 32-bit range is held at its limit.
std::int32_t CellInteger(std::string_view text);

// The sort key of a numeric cell: every ',' removed, then read as CellInteger ("1,200" -> 1200).
std::int32_t NumericCellKey(std::string_view text);

// The sort key of a decimal cell (coordinates): leading blanks, then a decimal number; 0 when there is
// none.
double DecimalCellKey(std::string_view text);

}  // namespace lists
