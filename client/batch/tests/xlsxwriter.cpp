/*
 * Builds a minimal .xlsx in memory and writes it to disk. WriteXlsx turns the rows into worksheet
 * XML and, in Shared form, a shared-string table. It bundles them with fixed package parts and
 * passes the list of named parts to Zip. Zip stores each part uncompressed, local header then
 * data, and collects the matching central-directory records as it goes. It ends the archive with
 * the end-of-central-directory record, whose checksum and little-endian fields come from the
 * helpers above it.
 */
#include "xlsxwriter.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace batchtest {
namespace {

// Bitwise CRC-32 as zip uses it: reflected polynomial 0xEDB88320, a register started at all ones
// and inverted at the end; for "123456789" it gives 0xCBF43926.
std::uint32_t Crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only after shifting out a 1 bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Zip fields are little-endian, low byte first, so 0x0102 is appended as 02 then 01.
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Each part is stored as is, so both sizes in a header equal data.size(). Offsets and sizes are
// 32-bit and counts 16-bit, so the archive must stay under 4 GiB and 65535 parts.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string out;
    std::string central;
    for (const auto& [name, data] : files) {
        // The offset is taken before the local header is written; the central record later points
        // back to it.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = Crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        // One lambda writes both headers because they share these fields in this order; the
        // central record adds a leading 'version made by' and, after the sizes and name length,
        // the comment, disk, attribute and offset fields.
        auto header = [&](std::string& h, bool centralEntry) {
            Put32(h, centralEntry ? 0x02014b50 : 0x04034b50);
            if (centralEntry) Put16(h, 20);
            Put16(h, 20);    // version needed
            Put16(h, 0);     // flags
            Put16(h, 0);     // stored
            Put16(h, 0);     // time
            Put16(h, 0x21);  // date 1980-01-01
            Put32(h, crc);
            Put32(h, size);
            Put32(h, size);
            Put16(h, static_cast<std::uint32_t>(name.size()));
            Put16(h, 0);  // extra
            if (centralEntry) {
                Put16(h, 0);  // comment
                Put16(h, 0);  // disk
                Put16(h, 0);  // internal attributes
                Put32(h, 0);  // external attributes
                Put32(h, offset);
            }
            h += name;
        };
        header(out, false);
        out += data;
        header(central, true);
    }
    // The central directory starts right after the last part's data. The end record stores its
    // offset, its size and the part count twice (this disk and total), with disk numbers and
    // comment length zero.
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(files.size()));
    Put16(out, static_cast<std::uint32_t>(files.size()));
    Put32(out, static_cast<std::uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A value counts as a number only if strtod consumes all of it and it does not start with '0':
// "12.5" and "-3" become number cells, while "0123", "0" and "0.5" stay text, so leading zeros
// survive.
bool IsNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return *end == '\0' && s[0] != '0';
}

// Bijective base 26 from a 0-based index: 0 gives "A" and 25 gives "Z"; 26 gives n=27, last letter
// (26 % 26) 'A', then n=1, 'A', so "AA".
std::string ColumnName(std::size_t c) {
    std::string name;
    for (std::size_t n = c + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

// One <t> for plain text; a run per '|'-separated part otherwise.
std::string InlineRuns(const std::string& v) {
    if (v.find('|') == std::string::npos) return "<t>" + Escaped(v) + "</t>";
    std::string runs;
    // Each '|' ends a run: "a|b" gives runs "a" and "b", and "a|" gives "a" and an empty run;
    // xml:space keeps spaces at the runs' edges.
    for (std::size_t from = 0;;) {
        const auto bar = v.find('|', from);
        // When bar is npos, bar - from is huge and substr takes the rest of the string as the last
        // run.
        runs += "<r><t xml:space=\"preserve\">" + Escaped(v.substr(from, bar - from)) + "</t></r>";
        if (bar == std::string::npos) return runs;
        from = bar + 1;
    }
}

}  // namespace

bool WriteXlsx(const std::string& path, const std::vector<std::vector<std::string>>& rows, XlsxText form) {
    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    std::vector<std::string> strings;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Row numbers are 1-based, and every row gets a <row>, even one whose cells are all empty.
        const std::string rowNumber = std::to_string(r + 1);
        sheet += "<row r=\"" + rowNumber + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& v = rows[r][c];
            // An empty value gets no <c> at all, so a reader sees a missing cell rather than empty
            // text.
            if (v.empty()) continue;
            const std::string ref = ColumnName(c) + rowNumber;
            if (IsNumber(v))
                sheet += "<c r=\"" + ref + "\"><v>" + v + "</v></c>";
            else if (form == XlsxText::Inline)
                sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is>" + InlineRuns(v) + "</is></c>";
            else {
                // Shared indexes follow the order in which text cells are met, with repeats not
                // merged, so count and uniqueCount below are the same.
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(strings.size()) + "</v></c>";
                strings.push_back(v);
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    std::string shared =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
        std::to_string(strings.size()) + "\" uniqueCount=\"" + std::to_string(strings.size()) + "\">";
    for (const auto& text : strings) shared += "<si><t xml:space=\"preserve\">" + Escaped(text) + "</t></si>";
    shared += "</sst>";
    // The shared-string part and its content-type override are always written; in Inline form the
    // table simply has no entries.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "</Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"주문\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
         "Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", shared}};
    // The result is whether the stream is still good after flushing, which is false after a failed
    // open as well as after a failed write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << Zip(files);
    return static_cast<bool>(out.flush());
}

}  // namespace batchtest
