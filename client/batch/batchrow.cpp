/*
 * Turns one sheet row into a BatchRow that holds a filled order form, the two places to look up,
 * and a state with a reason for the user. MakeRow starts from the session's default form, converts
 * each cell to CP949, maps code-table names to indexes and reads the reservation time, gathering
 * every problem into one error text. Search answers then arrive through TakeSearchResult, and the
 * user's choices through ChoosePlace. Each of these paths ends in Settle, which derives the state
 * and reason from the error and the two places and leaves sending and answered states alone.
 * RowKeys gives each sheet row a key built from its trimmed cells, with identical rows numbered
 * apart.
 */
#include "batch/batchrow.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "clients/cliententry.h"
#include "platform/cp949.h"
#include "protocol/rowlist.h"

namespace batch {
namespace {

using clients::client_field::kDepartment;
using clients::client_field::kName;
using clients::client_field::kPhone1;
using order::Row;

// Blanks, tabs, CR and LF are cut from both ends. A cell made only of these gives an empty view.
std::string_view TrimmedView(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Trimmed(const std::string& s) {
    return std::string(TrimmedView(s));
}

// A row's problems are joined with "; " into one text, so the user sees all of them at once.
void AddError(std::string& error, const std::string& text) {
    if (!error.empty()) error += "; ";
    error += text;
}

// The cell in CP949 for the request; nullopt (with the error added) when CP949 cannot hold it or it holds
// a byte that would shift the request's fields. Line breaks become "\r\n" where the form keeps them,
// blanks elsewhere.
std::optional<std::string> Cp949Cell(const std::string& utf8, Column c, bool multiLine, std::string& error) {
    std::string text;
    // "\r\n" counts as one break, so "a\r\nb" stays "a\r\nb" in a multi-line field and becomes "a
    // b" elsewhere. A lone "\r" or "\n" is treated the same way.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
            text += multiLine ? "\r\n" : " ";
        } else if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') {
            AddError(error, std::string(HeaderName(c)) + ": 쓸 수 없는 제어 문자가 있습니다");
            return std::nullopt;
        } else {
            text += ch;
        }
    }
    // On a failed conversion the error is added and the empty optional is returned, so callers
    // that use value_or get an empty field.
    auto cp949 = platform::Utf8ToCp949(text);
    if (!cp949) AddError(error, std::string(HeaderName(c)) + ": CP949로 나타낼 수 없는 글자가 있습니다");
    return cp949;
}

// A code-table name; the form's default stays for an empty cell.
void TakeName(const BatchRow& row, const ColumnMap& map, Column c, Row formRow, const core::BasicData& tables,
              order::OrderForm& form, std::string& error) {
    const std::string text = Trimmed(row.Cell(map, c));
    if (text.empty()) return;
    // The name must equal a table entry byte for byte in CP949, and the form then stores that
    // entry's position (the third entry gives 2). A name that CP949 cannot hold is reported as not
    // found.
    const core::CodeTable& table = order::RowTable(tables, formRow);
    const auto cp949 = platform::Utf8ToCp949(text);
    for (std::size_t i = 0; cp949 && i < table.size(); ++i) {
        if (table[i].name == *cp949) {
            form.Selected(formRow) = static_cast<int>(i);
            return;
        }
    }
    AddError(error, std::string(HeaderName(c)) + " '" + text + "'을(를) 코드표에서 찾을 수 없습니다");
}

struct When {
    int year, month, day, hour, minute;
};

// "yyyy-MM-dd HH:mm" (also with '/' or '.', and seconds) or a spreadsheet's day number with its fraction.
std::optional<When> ReadWhen(const std::string& text) {
    When w{};
    int second = 0;
    char s1 = 0, s2 = 0, tail = 0;
    // "2026-12-24 14:30" reads 7 fields and "2026/12/24 14:30:05" reads 8. Anything read after the
    // seconds makes 9 and is refused, and so are mixed separators such as "2026-12/24".
    const int n = std::sscanf(text.c_str(), "%4d%c%2d%c%2d %2d:%2d:%2d%c", &w.year, &s1, &w.month, &s2,
                              &w.day, &w.hour, &w.minute, &second, &tail);
    if ((n == 7 || n == 8) && s1 == s2 && (s1 == '-' || s1 == '/' || s1 == '.')) {
        // QDate refuses impossible days such as 2026-02-30.
        if (!QDate(w.year, w.month, w.day).isValid() || w.hour > 23 || w.minute > 59 || w.hour < 0 ||
            w.minute < 0)
            return std::nullopt;
        return w;
    }
    // Otherwise the whole text must be one number: whole days counted from 1899-12-30, with the
    // fraction as the time of day, so 45000.5 gives noon of that day. Minutes are rounded, and a
    // fraction that rounds to 24:00 is refused instead of rolling over to the next day.
    char* end = nullptr;
    const double serial = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(serial > 1 && serial < 2958466)) return std::nullopt;
    const double days = std::floor(serial);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    const int minutes = static_cast<int>(std::lround((serial - days) * 24 * 60));
    if (minutes >= 24 * 60) return std::nullopt;
    return When{date.year(), date.month(), date.day(), minutes / 60, minutes % 60};
}

// Pads with a zero to two digits, so 7 gives "07".
std::string TwoDigits(int v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

}  // namespace

// Converts a place cell as MakeRow does, trimmed and on one line, but drops the error text. The
// result is nullopt when the cell cannot be converted.
std::optional<std::string> PlaceTextOf(const std::string& utf8Cell) {
    std::string ignored;
    return Cp949Cell(Trimmed(utf8Cell), Column::Destination, false, ignored);
}

namespace {

RowPlace PlaceOf(const std::string& utf8, Column c, std::string& error) {
    // A cell that converts keeps the RowPlace's default state for the search to decide. One that
    // does not convert becomes None, and its reason is already in error.
    RowPlace place;
    const auto cp949 = Cp949Cell(Trimmed(utf8), c, false, error);
    place.text = cp949.value_or(std::string());
    if (!cp949) place.state = PlaceState::None;
    return place;
}

}  // namespace

// Any state without its own case, Unconfirmed included, reads 확인 필요.
const char* StateText(RowState state) {
    switch (state) {
        case RowState::Searching:
            return "찾는 중";
        case RowState::Ready:
            return "준비";
        case RowState::Choose:
            return "선택 필요";
        case RowState::NotFound:
            return "찾을 수 없음";
        case RowState::Error:
            return "오류";
        case RowState::Sending:
            return "보내는 중";
        case RowState::Accepted:
            return "접수됨";
        case RowState::Refused:
            return "거절";
        case RowState::Unconfirmed:
            break;
    }
    return "확인 필요";
}

// Reads a state back from its shown text. Only 접수됨 and 확인 필요 are recognised; any other text gives
// Searching.
RowState StickyStateOf(std::string_view text) {
    if (text == StateText(RowState::Accepted)) return RowState::Accepted;
    if (text == StateText(RowState::Unconfirmed)) return RowState::Unconfirmed;
    return RowState::Searching;
}

const std::string& BatchRow::Cell(const ColumnMap& map, Column c) const {
    return CellOf(cells, map, c);
}

BatchRow MakeRow(const SheetRow& sheetRow, const ColumnMap& map, const SessionRecord& session,
                 const core::BasicData& tables, std::time_t now) {
    BatchRow row;
    row.number = sheetRow.number;
    row.cells = sheetRow.cells;
    order::OrderForm& form = row.form;
    // The form starts from the session's defaults, so an empty code-name cell leaves its default
    // in place.
    order::InitialiseForm(form, session, tables);
    std::string& error = row.error;

    const std::string originText = Trimmed(row.Cell(map, Column::Origin));
    // An empty origin cell stands for the form's base origin. Without a place code there, the row
    // gets an error.
    if (originText.empty()) {
        row.origin.state = PlaceState::FromBase;
        row.origin.text = form.originText;
        row.origin.shown = platform::Cp949ToUtf8(form.originText);
        if (form.origin[clients::client_field::kPlaceCode].empty()) {
            row.origin.state = PlaceState::None;
            AddError(error, "출발지: 비어 있고 기본 출발지도 없습니다");
        }
    } else {
        row.origin = PlaceOf(originText, Column::Origin, error);
    }
    row.destination = PlaceOf(row.Cell(map, Column::Destination), Column::Destination, error);
    // An empty destination is reported once: a cell that CP949 could not hold already has None and
    // an error of its own.
    if (row.destination.text.empty() && row.destination.state != PlaceState::None) {
        row.destination.state = PlaceState::None;
        AddError(error, "도착지: 비어 있습니다");
    }

    auto text = [&](Column c, bool multiLine = false) {
        return Cp949Cell(Trimmed(row.Cell(map, c)), c, multiLine, error).value_or(std::string());
    };
    form.destination[kName] = text(Column::Company);
    form.destination[kDepartment] = text(Column::Contact);
    // The request has one telephone for the destination: the 핸드폰 serves when no 전화번호 is given.
    const std::string phone = text(Column::Phone);
    const std::string mobile = text(Column::Mobile);
    row.form.destination[kPhone1] = phone.empty() ? mobile : phone;
    form.goodsName = text(Column::GoodsName);
    form.message = text(Column::Message, true);
    form.remarks = text(Column::Remarks);
    // The form's place texts come from the converted places, so an empty origin cell sends the
    // base origin's text.
    form.originText = row.origin.text;
    form.destinationText = row.destination.text;

    TakeName(row, map, Column::Route, Row::Route, tables, form, error);
    TakeName(row, map, Column::Vehicle, Row::Vehicle, tables, form, error);
    TakeName(row, map, Column::Goods, Row::Goods, tables, form, error);
    TakeName(row, map, Column::Payment, Row::Payment, tables, form, error);

    const std::string when = Trimmed(row.Cell(map, Column::Reservation));
    if (!when.empty()) {
        if (const auto w = ReadWhen(when)) {
            form.reserved = true;
            form.reservationDate =
                std::to_string(w->year) + "-" + TwoDigits(w->month) + "-" + TwoDigits(w->day);
            form.hourIndex = w->hour;
            form.hourText = TwoDigits(w->hour);
            // The minute index counts tens of minutes: 14:37 gives hour index 14, minute index 3
            // and minute text "37".
            form.minuteIndex = w->minute / 10;
            form.minuteText = TwoDigits(w->minute);
            // A valid time that is already past at now (the time passed to MakeRow) is still an
            // error.
            if (order::ReservationHasPassed(form, now)) AddError(error, "예약일시: 이미 지난 시각입니다");
        } else {
            AddError(error, "예약일시 '" + when + "'을(를) 읽을 수 없습니다 (예: 2026-12-24 14:30)");
        }
    }
    Settle(row);
    return row;
}

std::vector<std::string> RowKeys(const std::vector<SheetRow>& rows) {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    std::map<std::string, int> seen;
    // One hasher is reused and reset for each row.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const SheetRow& row : rows) {
        hash.reset();
        // Each trimmed cell is followed by the 0x1f separator, so ["ab","c"] and ["a","bc"] hash
        // differently, and blanks around a cell do not change the key.
        for (const std::string& cell : row.cells) {
            const std::string_view t = TrimmedView(cell);
            hash.addData(QByteArrayView(t.data(), static_cast<qsizetype>(t.size())));
            hash.addData(QByteArrayView("\x1f", 1));
        }
        static constexpr char kHex[] = "0123456789abcdef";
        std::string digest;
        digest.reserve(48);
        for (const char byte : hash.resultView()) {
            digest += kHex[(static_cast<unsigned char>(byte) >> 4) & 0xF];
            digest += kHex[static_cast<unsigned char>(byte) & 0xF];
        }
        // A count per digest numbers identical rows in file order, so three equal rows get
        // "<hex>-1", "<hex>-2" and "<hex>-3".
        const int nth = ++seen[digest];
        keys.push_back(std::move(digest.append("-").append(std::to_string(nth))));
    }
    return keys;
}

std::vector<order::PoiRecord> PlacesOfReply(std::string_view rowListText) {
    return PlacesOfRows(protocol::ParseRowList(rowListText));
}

// Each parsed row becomes a place with state 0 and its first kPoiFields fields copied.
std::vector<order::PoiRecord> PlacesOfRows(const protocol::RowList& rows) {
    std::vector<order::PoiRecord> places;
    places.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        order::PoiRecord poi;
        poi.state = 0;
        for (std::size_t f = 0; f < order::kPoiFields; ++f) poi.fields[f] = std::string(rows.field(r, f));
        places.push_back(std::move(poi));
    }
    return places;
}

// Gives the display name, followed in parentheses by whichever of province, district and town are
// not empty, such as "X (A B)" when the district is empty. With all three empty it gives just the
// name.
std::string PlaceDescription(const order::PoiRecord& place) {
    using namespace order::poi_field;
    const auto& f = place.fields;
    std::string address;
    for (const std::string* part : {&f[kProvince], &f[kDistrict], &f[kTown]}) {
        if (part->empty()) continue;
        if (!address.empty()) address += ' ';
        address += *part;
    }
    return platform::Cp949ToUtf8(address.empty() ? f[kDisplayName] : f[kDisplayName] + " (" + address + ")");
}

void ChoosePlace(BatchRow& row, bool origin, const order::PoiRecord& place) {
    RowPlace& p = origin ? row.origin : row.destination;
    // The place is written into the form with its position reset to 0. Its state becomes Found and
    // the candidate list is dropped, so the row stops asking for a choice.
    order::TakePoi(origin ? row.form.origin : row.form.destination, place, order::PoiCaller::OrderOrAccount);
    (origin ? row.form.origin : row.form.destination).position = 0;
    p.state = PlaceState::Found;
    p.candidates.clear();
    p.shown = PlaceDescription(place);
    Settle(row);
}

void TakeSearchResult(BatchRow& row, bool origin, const std::vector<order::PoiRecord>& places) {
    RowPlace& p = origin ? row.origin : row.destination;
    // A single result is taken as it is. Otherwise the one result whose display name equals the
    // searched text is taken; two such matches count as no match.
    const order::PoiRecord* only = places.size() == 1 ? &places.front() : nullptr;
    if (!only) {
        for (const auto& place : places) {
            if (place.fields[order::poi_field::kDisplayName] != p.text) continue;
            if (only) {
                only = nullptr;
                break;
            }
            only = &place;
        }
    }
    if (only) {
        ChoosePlace(row, origin, *only);
        return;
    }
    // No results leave the place None (찾을 수 없음). Several results are kept as candidates for the
    // user to choose from.
    p.candidates = places;
    p.state = places.empty() ? PlaceState::None : PlaceState::Several;
    Settle(row);
}

void Settle(BatchRow& row) {
    // Rows being sent, or with an answer, keep their state, so a late search answer or choice
    // cannot reopen them.
    switch (row.state) {
        case RowState::Sending:
        case RowState::Accepted:
        case RowState::Refused:
        case RowState::Unconfirmed:
            return;
        default:
            break;
    }
    auto name = [](bool origin) { return std::string(origin ? "출발지" : "도착지"); };
    auto text = [](const RowPlace& p) { return platform::Cp949ToUtf8(p.text); };
    // The checks run in a fixed order: an error first, then a place not found (origin before
    // destination), then a place with several results, then a place still searching. Only after
    // all of these is the row Ready, so an origin with several results and a destination with none
    // reads as not found.
    if (!row.error.empty()) {
        row.state = RowState::Error;
        row.reason = row.error;
        return;
    }
    for (bool origin : {true, false}) {
        const RowPlace& p = origin ? row.origin : row.destination;
        if (p.state == PlaceState::None) {
            row.state = RowState::NotFound;
            row.reason = name(origin) + " '" + text(p) + "'을(를) 찾을 수 없습니다";
            return;
        }
    }
    for (bool origin : {true, false}) {
        const RowPlace& p = origin ? row.origin : row.destination;
        if (p.state == PlaceState::Several) {
            row.state = RowState::Choose;
            row.reason = name(origin) + " '" + text(p) + "': " + std::to_string(p.candidates.size()) +
                         "곳 중에서 골라 주세요";
            return;
        }
    }
    if (row.origin.state == PlaceState::Searching || row.destination.state == PlaceState::Searching) {
        row.state = RowState::Searching;
        row.reason.clear();
        return;
    }
    row.state = RowState::Ready;
    // A ready row shows the found destination as its reason, so the user can check it before
    // sending.
    row.reason = "도착지: " + row.destination.shown;
}

}  // namespace batch
