/*
 * Turns a CSV file's bytes into sheet rows and writes rows back. ReadCsvSheet picks the encoding,
 * brings CP949 to UTF-8, drops a leading mark, splits records with ParseCsv and takes the first
 * non-blank record as headers. CsvLine quotes a record's cells and Encode then puts that UTF-8
 * line into the file's encoding.
 */
#include "batch/csvsheet.h"

#include <QString>

#include "platform/cp949.h"

namespace batch {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool ValidUtf8(std::string_view s) {
    // QString's decoder would replace silently; the check has to see each sequence.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte fixes how many continuation bytes follow; 0x80 to 0xC1 and anything above
        // 0xF4 cannot start a sequence, so the text is not UTF-8.
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // The whole sequence must fit: a two-byte lead at the last position makes i + extra equal
        // the size, and the check fails.
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// Whitespace-only cells count as empty, so a record of commas alone is blank.
bool Blank(const std::vector<std::string>& cells) {
    for (const auto& c : cells)
        if (c.find_first_not_of(" \t\r\n") != std::string::npos) return false;
    return true;
}

}  // namespace

SheetEncoding DetectEncoding(std::string_view bytes) {
    if (bytes.substr(0, kBom.size()) == kBom) return SheetEncoding::Utf8WithBom;
    return ValidUtf8(bytes) ? SheetEncoding::Utf8 : SheetEncoding::Cp949;
}

std::vector<SheetRow> ParseCsv(std::string_view text) {
    std::vector<SheetRow> rows;
    SheetRow row;
    row.number = 1;
    std::string cell;
    bool quoted = false;
    bool any = false;  // the record has begun
    auto endCell = [&] {
        row.cells.push_back(std::move(cell));
        cell.clear();
    };
    auto endRecord = [&] {
        endCell();
        // Numbers count records, not physical lines, so a line break inside quotes does not move
        // the next record's number.
        const int next = row.number + 1;
        rows.push_back(std::move(row));
        row = SheetRow{};
        row.number = next;
        any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        // Any character outside quotes marks the record begun; endRecord clears the mark, so text
        // ending in a line end adds no empty record.
        any = true;
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            endCell();
        } else if (c == '\r' || c == '\n') {
            // CRLF counts as one line end; a lone CR or LF ends a record too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRecord();
        } else {
            cell += c;
        }
    }
    // A last record with no line end after it is still kept.
    if (any || !cell.empty() || !row.cells.empty()) endRecord();
    return rows;
}

OrderSheet ReadCsvSheet(std::string_view bytes) {
    OrderSheet sheet;
    sheet.encoding = DetectEncoding(bytes);
    std::string text;
    if (sheet.encoding == SheetEncoding::Cp949)
        text = platform::Cp949ToUtf8(bytes);
    else
        text = std::string(sheet.encoding == SheetEncoding::Utf8WithBom ? bytes.substr(kBom.size()) : bytes);
    bool header = true;
    for (SheetRow& row : ParseCsv(text)) {
        // Blank records are dropped before and after the header, yet rows keep ParseCsv's numbers,
        // so a dropped line leaves a gap.
        if (Blank(row.cells)) continue;
        if (header) {
            sheet.headers = std::move(row.cells);
            header = false;
        } else {
            sheet.rows.push_back(std::move(row));
        }
    }
    return sheet;
}

std::string CsvLine(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) line += ',';
        const std::string& c = cells[i];
        // Only a comma, quote, CR or LF forces quotes; inside them each quote is doubled, so b,c
        // goes out as "b,c".
        if (c.find_first_of(",\"\r\n") == std::string::npos) {
            line += c;
            continue;
        }
        line += '"';
        for (char ch : c) {
            if (ch == '"') line += '"';
            line += ch;
        }
        line += '"';
    }
    return line + "\r\n";
}

std::string Encode(std::string_view utf8, SheetEncoding encoding) {
    if (encoding != SheetEncoding::Cp949) return std::string(utf8);
    std::string out;
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character, so an emoji becomes a single '?', not two.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (!platform::AppendCp949(out, text.mid(i, n).toStdString())) out += '?';
        i += n;
    }
    return out;
}

}  // namespace batch
