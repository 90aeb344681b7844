#pragma once
// The first worksheet of an .xlsx file through liborcus: every cell as text, a number in its shortest
// form, a formula as its stored result.
#include <string>

#include "batch/ordersheet.h"

namespace batch {

// True when the file starts like a zip archive (an .xlsx whatever its name).
bool LooksLikeXlsx(const std::string& bytes);

SheetReading ReadXlsxSheet(const std::string& path);

}  // namespace batch
