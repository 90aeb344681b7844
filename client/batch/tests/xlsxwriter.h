#pragma once
// Writes the smallest .xlsx a spreadsheet reader takes: one sheet of text and number cells in an
// uncompressed zip. Our own fixture maker, so that the tests need no binary file and no spreadsheet program.
#include <string>
#include <vector>

namespace batchtest {

// How text cells are stored: in the shared-string table (as most spreadsheets write them), or in the cell
// itself (as many programs that export a sheet do), a cell holding a '|' then as runs split there.
enum class XlsxText { Shared, Inline };

// A cell that reads as a number is written as a number cell, anything else as text (UTF-8).
bool WriteXlsx(const std::string& path, const std::vector<std::vector<std::string>>& rows,
               XlsxText text = XlsxText::Shared);

}  // namespace batchtest
