#pragma once
// CSV as spreadsheets save it: CP949, or UTF-8 with or without a byte-order mark; cells in quotes may
// hold commas, doubled quotes and line breaks; lines end in CRLF, LF or CR.
#include <string>
#include <string_view>
#include <vector>

#include "batch/ordersheet.h"

namespace batch {

// UTF-8 when the bytes start with its mark or are valid UTF-8 throughout, else CP949.
SheetEncoding DetectEncoding(std::string_view bytes);

// The records of the text (already UTF-8), each with its record number from 1.
std::vector<SheetRow> ParseCsv(std::string_view text);

// The sheet in the bytes: the first non-blank record is the header row; blank records are left out.
OrderSheet ReadCsvSheet(std::string_view bytes);

// One CSV line (CRLF-terminated) of UTF-8 cells, quoted where a cell needs it.
std::string CsvLine(const std::vector<std::string>& cells);

// UTF-8 text in the encoding given; a character CP949 cannot hold becomes '?' (the results file is for the
// user's eyes, the cell itself is reported as an error on its row).
std::string Encode(std::string_view utf8, SheetEncoding encoding);

}  // namespace batch
