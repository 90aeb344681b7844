#pragma once
// Writes the smallest .xlsx a spreadsheet reader takes: one sheet of shared-string and number cells in an
// uncompressed zip. Our own fixture maker, so that the tests need no binary file and no spreadsheet program.
#include <string>
#include <vector>

namespace batchtest {

// A cell that reads as a number is written as a number cell, anything else as a shared string (UTF-8).
bool WriteXlsx(const std::string& path, const std::vector<std::vector<std::string>>& rows);

}  // namespace batchtest
