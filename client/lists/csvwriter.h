#pragma once
// The CSV files the lists export: CP949 without a byte-order mark, "\r\n" line ends, every field in
// double quotes and followed by a comma (the last one too), a double quote inside a text doubled.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "lists/reportlist.h"

namespace lists {

inline constexpr const char* kExportFolder = "Excel/";

// "<folder><prefix><branch>_<loginId>_<yymmdd-HHMMSS><extension>", the name without the characters
// that file names cannot hold (\ / : * ? " < > |). Everything in UTF-8; folder ends with '/'.
std::string SavedFilePath(const std::string& folder, std::string_view prefix, std::string_view branch,
                          std::string_view loginId, const std::tm& localTime, std::string_view extension);

// The CSV file of a list: SavedFilePath under "<workFolder>Excel/" with ".csv".
std::string ExportPath(const std::string& workFolder, std::string_view prefix, std::string_view branch,
                       std::string_view loginId, const std::tm& localTime);

// Appends one line: each field quoted, followed by a comma; then "\r\n". A field that a spreadsheet
// would take for a formula (it starts with = + - @, a tab or a carriage return and is not a plain number
// such as "-1,500") gets an apostrophe before its text, so that it is shown as text.
void AppendCsvLine(std::string& out, const std::vector<std::string_view>& fields);

// Writes the header (the captions of the given columns, in that order) and the shown rows of the list
// (cells as stored), replacing any file of that name. The folders on the way are created. Returns 0, or
// the system error code of the step that failed.
int WriteCsv(const std::string& path, const ReportList& list, const std::vector<std::size_t>& columns);

}  // namespace lists
