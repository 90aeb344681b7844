#pragma once
// A file of orders as read, before anything is made of it: its rows of cell texts (UTF-8) with the row
// number a spreadsheet shows for each, and the encoding its results go back in (a CSV file's own).
#include <optional>
#include <string>
#include <vector>

namespace batch {

enum class SheetEncoding { Utf8, Utf8WithBom, Cp949 };

struct SheetRow {
    int number = 0;  // 1 is the header row
    std::vector<std::string> cells;
};

struct OrderSheet {
    std::vector<std::string> headers;
    std::vector<SheetRow> rows;  // blank rows left out
    SheetEncoding encoding = SheetEncoding::Cp949;
};

// The sheet, or the reason (Korean, for the user) it could not be read.
struct SheetReading {
    std::optional<OrderSheet> sheet;
    std::string error;
};

// Reads a .xlsx file through the spreadsheet reader and anything else as CSV.
SheetReading ReadOrderSheet(const std::string& path);

}  // namespace batch
