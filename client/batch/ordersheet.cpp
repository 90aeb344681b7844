/*
 * Reads the whole file once, then hands the path to the .xlsx reader when the bytes look like one,
 * else parses those bytes as CSV. Any sheet without headers, an empty file included, becomes an
 * error.
 */
#include "batch/ordersheet.h"

#include <fstream>
#include <iterator>

#include "batch/csvsheet.h"
#include "batch/xlsxsheet.h"

namespace batch {

SheetReading ReadOrderSheet(const std::string& path) {
    SheetReading reading;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reading.error = "파일을 열지 못했습니다.";
        return reading;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    reading = LooksLikeXlsx(bytes) ? ReadXlsxSheet(path) : SheetReading{ReadCsvSheet(bytes), {}};
    if (reading.sheet && reading.sheet->headers.empty()) {
        reading.sheet.reset();
        reading.error = "파일에 머리글 행이 없습니다.";
    }
    return reading;
}

}  // namespace batch
