/*
 * Reads and writes row lists: a count, the field separator, then rows that each end in the field
 * separator and split their fields with the row-field separator. ParseRowList copies the text
 * after the count once and records each field's begin and end offsets in that copy, with rowStart_
 * marking where each row's fields begin, so field() and row() never scan again.
 */
#include "protocol/rowlist.h"

#include <charconv>
#include <cstring>

#include "protocol/fields.h"

namespace protocol {

// Row r's fields sit at indices rowStart_[r] up to rowStart_[r+1]. An f past the row's last field
// gives an empty view, so callers can ask for optional trailing fields. row must be a parsed row.
std::string_view RowList::field(std::size_t row, std::size_t f) const {
    std::size_t i = rowStart_[row] + f;
    if (i >= rowStart_[row + 1]) return {};
    return std::string_view(text_).substr(fieldBegin_[i], fieldEnd_[i] - fieldBegin_[i]);
}

// Copies the row's fields and pads them with empty strings up to minFields; a longer row keeps
// every field. Example: a row holding only "10", with minFields 2, gives {"10", ""}.
std::vector<std::string> RowList::row(std::size_t r, std::size_t minFields) const {
    std::size_t n = fieldCount(r);
    std::vector<std::string> out;
    out.reserve(n > minFields ? n : minFields);
    for (std::size_t f = 0; f < n; ++f) out.emplace_back(field(r, f));
    out.resize(n > minFields ? n : minFields);
    return out;
}

RowList ParseRowList(std::string_view text) {
    RowList list;
    const char* p = text.data();
    const char* end = p + text.size();
    const char* countEnd = static_cast<const char*>(std::memchr(p, kFieldSep, text.size()));
    if (!countEnd) return list;

    // The count is read like atoi: optional blanks and sign, then digits.
    const char* q = p;
    while (q < countEnd && (*q == ' ' || *q == '\t')) ++q;
    // from_chars accepts a '-' but not a '+', so the plus is skipped here to read like atoi.
    if (q < countEnd && *q == '+') ++q;
    long long count = 0;
    auto [ptr, ec] = std::from_chars(q, countEnd, count);
    // With no digit at all, as in "x", the list is empty; characters after the digits are ignored.
    if (ptr == q) return list;
    // Out of range: a huge count still means "every row there is", a huge negative one none.
    if (ec == std::errc::result_out_of_range) count = *q == '-' ? 0 : 0x7fffffff;
    if (count <= 0) return list;

    // The offsets below point into this owned copy, so the list stays valid after text is gone.
    list.text_.assign(countEnd + 1, end);
    const char* base = list.text_.data();
    const char* cur = base;
    const char* last = base + list.text_.size();
    list.rowStart_.push_back(0);
    // Stops after count rows or at the end of the text, whichever comes first: a count of 3 with
    // one row present gives one row.
    for (long long r = 0; r < count && cur < last; ++r) {
        const char* rowEnd =
            static_cast<const char*>(std::memchr(cur, kFieldSep, static_cast<std::size_t>(last - cur)));
        // The last row may lack its terminating separator and then runs to the end of the text.
        if (!rowEnd) rowEnd = last;
        const char* f = cur;
        // A row without a row-field separator still yields one field, so an empty row reads as one
        // empty field and a trailing row-field separator adds an empty last field.
        for (;;) {
            const char* sep =
                static_cast<const char*>(std::memchr(f, kRowFieldSep, static_cast<std::size_t>(rowEnd - f)));
            const char* fe = sep ? sep : rowEnd;
            list.fieldBegin_.push_back(static_cast<std::uint32_t>(f - base));
            list.fieldEnd_.push_back(static_cast<std::uint32_t>(fe - base));
            if (!sep) break;
            f = sep + 1;
        }
        list.rowStart_.push_back(static_cast<std::uint32_t>(list.fieldBegin_.size()));
        cur = rowEnd == last ? last : rowEnd + 1;
    }
    // When no row was read, the lone starting offset is dropped so the offsets hold nothing.
    if (list.rowStart_.size() == 1) list.rowStart_.clear();
    return list;
}

// An empty field vector writes only the terminator, which parses back as one empty field.
void AppendRow(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out.push_back(kRowFieldSep);
        out.append(fields[i]);
    }
    out.push_back(kFieldSep);
}

std::string BuildRowList(const std::vector<std::vector<std::string>>& rows) {
    std::string out = std::to_string(rows.size());
    out.push_back(kFieldSep);
    for (const auto& r : rows) AppendRow(out, r);
    return out;
}

}  // namespace protocol
