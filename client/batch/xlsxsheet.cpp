/*
 * Reads the first worksheet of an .xlsx into an OrderSheet of text rows. liborcus drives the
 * import: it asks Factory for a shared-string store, a reference resolver and one Sheet per
 * worksheet. It then feeds cells and formula results, which a Sheet keeps as text only when it is
 * the first one appended. Next, inline_text reads the first sheet's own XML from the same archive
 * and fills the cells still empty. Last, ReadXlsxSheet turns the row/column map into a header row
 * and numbered data rows; any thrown exception becomes an error reading.
 */
#include "batch/xlsxsheet.h"

#include <QXmlStreamReader>
#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <stdexcept>
#include <vector>

namespace batch {
namespace {

namespace iface = orcus::spreadsheet::iface;
using orcus::spreadsheet::col_t;
using orcus::spreadsheet::row_t;

std::string NumberText(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Every string and every committed rich-text string gets the next index, repeats included,
// matching the ids set_string later passes; fonts and other formatting are dropped.
class SharedStrings final : public iface::import_shared_strings {
  public:
    std::size_t append(std::string_view s) override {
        strings_.emplace_back(s);
        return strings_.size() - 1;
    }
    std::size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(std::size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                                orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t) override {
    }
    // Segments are joined without a separator. commit_segments stores the joined text as one
    // string and clears the buffer for the next.
    void append_segment(std::string_view s) override { segments_ += s; }
    std::size_t commit_segments() override {
        const std::size_t index = append(segments_);
        segments_.clear();
        return index;
    }
    // An id past the table yields an empty string instead of throwing.
    const std::string& At(std::size_t i) const {
        static const std::string none;
        return i < strings_.size() ? strings_[i] : none;
    }

  private:
    std::vector<std::string> strings_;
    std::string segments_;
};

// A cell's name in A1 form ("B7", "$B$7"): its column and row from 1, 0 for a part it lacks. Clean when
// it is letters then digits and nothing else but '$'; other characters are passed over.
struct A1Name {
    col_t column = 0;
    row_t row = 0;
    bool clean = true;
};

// Letters build the column in base 26 only until a digit has been seen, and digits build the row.
// "$B$7" gives column 2, row 7 and stays clean; "7B" has a letter after the row began, so it is
// not clean.
A1Name ReadA1(std::string_view name) {
    // Past the sheet's last column and row a name means nothing (and would overflow).
    constexpr col_t kColumns = 16384;
    constexpr row_t kRows = 1048576;
    A1Name a;
    for (const char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // c | 0x20 lowercases, so "b" and "B" both give 2. Once the column passes 16384 or the row
        // passes 1048576 the branch is refused and the character marks the name unclean; "XFD1"
        // still reaches exactly 16384.
        if (letter && a.row == 0 && a.column <= kColumns)
            a.column = a.column * 26 + ((c | 0x20) - 'a' + 1);
        else if (c >= '0' && c <= '9' && a.row <= kRows)
            a.row = a.row * 10 + (c - '0');
        else if (c != '$')
            a.clean = false;
    }
    // Both parts must be present and within bounds: "A0" and a lone "7" are not clean.
    a.clean = a.clean && a.column >= 1 && a.column <= kColumns && a.row >= 1 && a.row <= kRows;
    return a;
}

// Cell references in A1 form ("$B$7", "Sheet1!A1:C3"): the reader asks for them to place each cell.
class A1References final : public iface::import_reference_resolver {
  public:
    // Only the part after the last '!' is read, so the sheet is always index 0. A1's 1-based parts
    // become 0-based, and a missing or zero part becomes 0.
    orcus::spreadsheet::src_address_t resolve_address(std::string_view address) override {
        if (const auto bang = address.rfind('!'); bang != std::string_view::npos)
            address.remove_prefix(bang + 1);
        const A1Name name = ReadA1(address);
        orcus::spreadsheet::src_address_t at{0, 0, 0};
        at.column = name.column > 0 ? name.column - 1 : 0;
        at.row = name.row > 0 ? name.row - 1 : 0;
        return at;
    }
    // Without ':' the range is one cell, its start and end the same address.
    orcus::spreadsheet::src_range_t resolve_range(std::string_view range) override {
        const auto colon = range.find(':');
        const auto first = resolve_address(range.substr(0, colon));
        return {first, colon == std::string_view::npos ? first : resolve_address(range.substr(colon + 1))};
    }
};

using Cells = std::map<row_t, std::map<col_t, std::string>>;

// Collects one formula's cached result, as plain-cell text, between set_position and commit; an
// absent or empty result leaves the cell as it was.
class FormulaResults final : public iface::import_formula {
  public:
    explicit FormulaResults(Cells& cells) : cells_(cells) {}
    void set_position(row_t row, col_t col) override {
        row_ = row;
        col_ = col;
        result_.clear();
    }
    void set_formula(orcus::spreadsheet::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(std::size_t) override {}
    void set_result_string(std::string_view value) override { result_ = value; }
    void set_result_value(double value) override { result_ = NumberText(value); }
    void set_result_bool(bool value) override { result_ = value ? "TRUE" : "FALSE"; }
    void set_result_empty() override { result_.clear(); }
    void commit() override {
        if (!result_.empty()) cells_[row_][col_] = result_;
    }

  private:
    Cells& cells_;
    row_t row_ = 0;
    col_t col_ = 0;
    std::string result_;
};

class Sheet final : public iface::import_sheet {
  public:
    // keep is true only for the first sheet; other sheets accept cells but store nothing and offer
    // no formula handler.
    Sheet(const SharedStrings& strings, bool keep) : strings_(strings), keep_(keep), formulas_(cells) {}
    iface::import_formula* get_formula() override { return keep_ ? &formulas_ : nullptr; }
    void set_auto(row_t row, col_t col, std::string_view s) override { Put(row, col, std::string(s)); }
    void set_string(row_t row, col_t col, orcus::spreadsheet::string_id_t id) override {
        Put(row, col, strings_.At(id));
    }
    void set_value(row_t row, col_t col, double value) override { Put(row, col, NumberText(value)); }
    void set_bool(row_t row, col_t col, bool value) override { Put(row, col, value ? "TRUE" : "FALSE"); }
    // Zero-padded "YYYY-MM-DD HH:MM" text; the seconds are dropped.
    void set_date_time(row_t row, col_t col, int year, int month, int day, int hour, int minute,
                       double) override {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
        Put(row, col, text);
    }
    void set_format(row_t, col_t, std::size_t) override {}
    void set_format(row_t, col_t, row_t, col_t, std::size_t) override {}
    void fill_down_cells(row_t, col_t, row_t) override {}
    // The largest sheet, 1048576 rows by 16384 columns, the same bounds ReadA1 enforces.
    orcus::spreadsheet::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    // Keyed by row, then column, 0-based as liborcus passes them. Declared before formulas_, so it
    // exists when the constructor binds formulas_ to it.
    Cells cells;

  private:
    void Put(row_t row, col_t col, std::string text) {
        if (keep_) cells[row][col] = std::move(text);
    }
    const SharedStrings& strings_;
    bool keep_;
    FormulaResults formulas_;
};

class Factory final : public iface::import_factory {
  public:
    iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    iface::import_reference_resolver* get_reference_resolver(
        orcus::spreadsheet::formula_ref_context_t) override {
        return &references_;
    }
    iface::import_sheet* append_sheet(orcus::spreadsheet::sheet_t, std::string_view name) override {
        // Only the first sheet holds the orders; the others are read past.
        sheets_.push_back(std::make_unique<Sheet>(strings_, sheets_.empty()));
        names_.emplace_back(name);
        return sheets_.back().get();
    }
    // Names are matched exactly in append order, so with duplicate names the first wins.
    iface::import_sheet* get_sheet(std::string_view name) override {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return sheets_[i].get();
        return nullptr;
    }
    iface::import_sheet* get_sheet(orcus::spreadsheet::sheet_t index) override {
        return index >= 0 && static_cast<std::size_t>(index) < sheets_.size()
                   ? sheets_[static_cast<std::size_t>(index)].get()
                   : nullptr;
    }
    void finalize() override {}
    // Null when the workbook appended no sheet.
    Cells* FirstSheet() { return sheets_.empty() ? nullptr : &sheets_.front()->cells; }

  private:
    SharedStrings strings_;
    A1References references_;
    // Held by pointer so the addresses handed to liborcus stay valid as the vector grows.
    std::vector<std::unique_ptr<Sheet>> sheets_;
    std::vector<std::string> names_;
};

// Text stored in the cell itself (t="inlineStr", as many programs that export a sheet write it) is
// passed over by liborcus, which reads only the shared-string table: it is read here, from the sheet's own
// XML, into the cells liborcus left empty.
namespace inline_text {

constexpr QLatin1String kMain("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
constexpr QLatin1String kRelationships("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
constexpr QLatin1String kPackageRelationships("http://schemas.openxmlformats.org/package/2006/relationships");

// Copies one archive entry into a QByteArray, or gives nullopt when read_file_entry reports
// failure.
std::optional<QByteArray> Entry(const orcus::zip_archive& zip, const std::string& name) {
    std::vector<unsigned char> bytes;
    if (!zip.read_file_entry(name, bytes)) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The archive's name of the workbook's first sheet: the one liborcus hands over first.
std::optional<std::string> FirstSheetEntry(const orcus::zip_archive& zip) {
    const auto workbook = Entry(zip, "xl/workbook.xml");
    const auto relations = Entry(zip, "xl/_rels/workbook.xml.rels");
    if (!workbook || !relations) return std::nullopt;
    QString id;
    // Takes the r:id of the first <sheet> in workbook.xml, then the Target of the Relationship
    // with that Id. A relative target lies under "xl/" ("worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml"), and a leading '/' is stripped.
    for (QXmlStreamReader xml(*workbook); id.isEmpty() && !xml.atEnd(); xml.readNext())
        if (xml.isStartElement() && xml.namespaceUri() == kMain && xml.name() == u"sheet")
            id = xml.attributes().value(kRelationships, QLatin1String("id")).toString();
    if (id.isEmpty()) return std::nullopt;
    for (QXmlStreamReader xml(*relations); !xml.atEnd(); xml.readNext()) {
        if (!xml.isStartElement() || xml.namespaceUri() != kPackageRelationships ||
            xml.name() != u"Relationship" || xml.attributes().value(QLatin1String("Id")) != id)
            continue;
        const QString target = xml.attributes().value(QLatin1String("Target")).toString();
        return (target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target).toStdString();
    }
    return std::nullopt;
}

// The text of an <is> element: its <t>, or its runs' <t>s in turn; phonetic guides (<rPh>) are not text.
std::string InlineText(QXmlStreamReader& xml) {
    std::string text;
    int phonetic = 0;
    // depth starts at 1 for the <is> already read, so the loop stops at its end tag.
    // readElementText consumes the whole <t>, end tag included, so depth drops right away;
    // phonetic counts open <rPh> elements so that a <t> inside one is skipped.
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (xml.name() == u"rPh") ++phonetic;
                if (xml.name() == u"t" && phonetic == 0) {
                    text += xml.readElementText().toStdString();
                    --depth;
                }
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                if (xml.name() == u"rPh") --phonetic;
                break;
            default:
                break;
        }
    }
    return text;
}

// Opens the archive a second time, apart from liborcus; anything thrown here reaches the catch in
// ReadXlsxSheet.
void Read(const std::string& path, Cells& cells) {
    orcus::zip_archive_stream_fd stream(path.c_str());
    orcus::zip_archive zip(&stream);
    zip.load();
    const auto entry = FirstSheetEntry(zip);
    const auto sheet = entry ? Entry(zip, *entry) : std::nullopt;
    if (!sheet) return;
    row_t row = -1;
    col_t col = -1;
    bool inlineCell = false;
    for (QXmlStreamReader xml(*sheet); !xml.atEnd(); xml.readNext()) {
        if (!xml.isStartElement() || xml.namespaceUri() != kMain) continue;
        const auto attributes = xml.attributes();
        if (xml.name() == u"row") {
            bool ok = false;
            const int r = attributes.value(QLatin1String("r")).toInt(&ok);
            // A row without a usable r follows the previous one, the first such row getting 0
            // because row starts at -1. The column restarts for each row.
            row = ok && r > 0 ? r - 1 : row + 1;
            col = -1;
        } else if (xml.name() == u"c") {
            const A1Name name = ReadA1(attributes.value(QLatin1String("r")).toLatin1().toStdString());
            // A clean r sets both row and column; otherwise the cell is taken as the one after the
            // previous.
            col = name.clean ? name.column - 1 : col + 1;
            if (name.clean) row = name.row - 1;
            inlineCell = attributes.value(QLatin1String("t")) == u"inlineStr";
        } else if (xml.name() == u"is" && inlineCell && row >= 0 && col >= 0) {
            std::string text = InlineText(xml);
            auto& cell = cells[row][col];
            // A value liborcus already set wins; inline text only fills an empty cell.
            if (cell.empty()) cell = std::move(text);
        }
    }
}

}  // namespace inline_text

// Only spaces, tabs, CR and LF count as blank, and a row with no cells is blank too.
bool Blank(const std::vector<std::string>& cells) {
    for (const auto& c : cells)
        if (c.find_first_not_of(" \t\r\n") != std::string::npos) return false;
    return true;
}

}  // namespace

bool LooksLikeXlsx(const std::string& bytes) {
    // The zip local-file-header signature, the 0x04034b50 written little-endian.
    return bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04") == 0;
}

SheetReading ReadXlsxSheet(const std::string& path) {
    SheetReading reading;
    Factory factory;
    try {
        orcus::orcus_xlsx filter(&factory);
        filter.read_file(path);
        // Inline text is read only when liborcus appended a sheet, and after it, so that its
        // values already stand.
        if (Cells* first = factory.FirstSheet()) inline_text::Read(path, *first);
    } catch (const std::exception&) {
        // Any std::exception from either read gives only this error text and no sheet.
        reading.error = "엑셀 파일을 읽지 못했습니다. 파일이 손상되었거나 .xlsx 형식이 아닙니다.";
        return reading;
    }
    OrderSheet sheet;
    // Its results go out as CSV in the code page a Korean spreadsheet opens without asking.
    sheet.encoding = SheetEncoding::Cp949;
    const Cells* cells = factory.FirstSheet();
    bool header = true;
    if (cells) {
        for (const auto& [row, byColumn] : *cells) {
            std::vector<std::string> texts;
            // Each row is widened to its last used column plus one, with empty strings in the
            // gaps: cells at columns 0 and 3 give four texts.
            if (!byColumn.empty()) texts.resize(static_cast<std::size_t>(byColumn.rbegin()->first) + 1);
            for (const auto& [col, text] : byColumn)
                if (col >= 0) texts[static_cast<std::size_t>(col)] = text;
            if (Blank(texts)) continue;
            // The first non-blank row is the header, wherever it lies; blank rows are skipped
            // everywhere.
            if (header) {
                sheet.headers = std::move(texts);
                header = false;
            } else {
                // row + 1 gives the sheet's own 1-based row number, so a data row keeps the number
                // the user sees even after skipped rows.
                sheet.rows.push_back({row + 1, std::move(texts)});
            }
        }
    }
    // A file with no sheet or no cells still reads without error, as a sheet with no headers and
    // no rows.
    reading.sheet = std::move(sheet);
    return reading;
}

}  // namespace batch
