/*
 * Saves the order form as a text draft and reads it back. DraftText writes a header, the branch,
 * the login and one escaped key=value line per form value; ParseDraft reverses this and refuses a
 * draft of another branch or login. SaveDraft writes through a temporary file, fsync and rename,
 * and LoadUserDraft prefers the user's own file over the shared one, moving a matching shared
 * draft under the user's name. CheckRestoredDraft then replaces restored values that cannot be
 * sent and returns the names of those it replaced.
 */
#include "order/orderdraft.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "order/terminalpickup.h"
#include "platform/cp949.h"

namespace order {
namespace {

// The first line of every draft; ParseDraft refuses any text whose first line differs, so changing
// this makes existing drafts unreadable.
constexpr const char* kHeader = "[ZelvorinOrderDraft 1]";

// Turns each backslash, CR, LF, 0x01, 0x02 and NUL into a backslash and one character, so that a
// value stays on its own line; for example, "a<LF>b" is written as a, backslash, n, b.
std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\x01':
                out += "\\1";
                break;
            case '\x02':
                out += "\\2";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Reverses Escape. A backslash before any other character yields that character, and a lone
// trailing backslash is kept as it is.
std::string Unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
            case 'r':
                out.push_back('\r');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case '1':
                out.push_back('\x01');
                break;
            case '2':
                out.push_back('\x02');
                break;
            case '0':
                out.push_back('\0');
                break;
            default:
                out.push_back(value[i]);
        }
    }
    return out;
}

// Returns the fallback when the key is missing or empty, when text follows the number, or when the
// value lies outside -1 to 99999; for example, "12x" and "100000" both give the fallback.
int Integer(const std::map<std::string, std::string>& values, const std::string& key, int fallback) {
    auto it = values.find(key);
    if (it == values.end() || it->second.empty()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    return *end == '\0' && v >= -1 && v < 100000 ? static_cast<int>(v) : fallback;
}

// Branch codes and IDs are plain letters and digits in practice; anything else is written as %XX so that
// every branch and ID gets a file name of its own that any file system takes.
std::string FileNamePart(const std::string& value) {
    // Each byte other than a letter or digit becomes '%' and two uppercase hex digits; a space
    // becomes "%20" and '%' itself becomes "%25", so no escaped name can equal a plain one.
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// What a request may carry: CP949 that reads back as characters, and no NUL or field separator.
bool Sendable(const std::string& cp949) {
    // Bytes 0x00 to 0x02 are refused outright; the remaining text must also convert from CP949 to
    // UTF-8 without yielding the searched byte sequence.
    for (char c : cp949)
        if (static_cast<unsigned char>(c) <= 0x02) return false;
    return platform::Cp949ToUtf8(cp949).find("\xEF\xBF\xBD") == std::string::npos;
}

// The text must be empty or exactly seven parts split by 0x02, each sendable on its own. Six
// separators give seven parts; five separators give six parts and fail.
bool SendablePickup(const std::string& text) {
    if (text.empty()) return true;
    std::size_t parts = 1;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\x02', begin)) != std::string::npos; begin = end + 1, ++parts)
        if (!Sendable(text.substr(begin, end - begin))) return false;
    return parts == 7 && Sendable(text.substr(begin));
}

// True only for exactly two characters that spell value, so ("09", 9) passes and ("9", 9) fails.
bool TwoDigits(const std::string& text, int value) {
    return text.size() == 2 && text[0] == static_cast<char>('0' + value / 10) &&
           text[1] == static_cast<char>('0' + value % 10);
}

bool ValidDate(const std::string& text) {
    int year = 0, month = 0, day = 0;
    char tail = 0;
    // Exactly ten characters and three fields are required; a leftover character is read by %c and
    // makes sscanf return 4.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
        return false;
    // February allows 29 here; the leap-year rule below rejects the 29th in other years, so
    // 2100-02-29 fails (2100 is divisible by 100 but not by 400).
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month != 2 || day < 29 || leap;
}

}  // namespace

// workFolder must end with '/'. For example, branch "A1" and ID "user.1" give
// OrderDraft-A1-user%2E1.txt.
std::string DraftPath(const std::string& workFolder, const std::string& branch, const std::string& loginId) {
    return workFolder + "OrderDraft-" + FileNamePart(branch) + "-" + FileNamePart(loginId) + ".txt";
}

// Origin and destination each write their state and every client field by index. An orderer key is
// written only when the user typed over the session value, so ParseDraft can tell typed values
// from session values.
std::string DraftText(const std::string& branch, const std::string& loginId, const OrderForm& form) {
    std::string out = std::string(kHeader) + "\n";
    auto put = [&](const std::string& key, const std::string& value) {
        out += key + "=" + Escape(value) + "\n";
    };
    put("branch", branch);
    put("login", loginId);
    for (const auto& [prefix, entry] :
         {std::pair{"origin", &form.origin}, std::pair{"destination", &form.destination}}) {
        put(std::string(prefix) + ".state", std::to_string(entry->position));
        for (std::size_t f = 0; f < clients::client_field::kCount; ++f)
            put(std::string(prefix) + "." + std::to_string(f), (*entry)[f]);
    }
    for (std::size_t r = 0; r < kRowCount; ++r)
        put("row." + std::to_string(r), std::to_string(form.selected[r]));
    put("cargo.1", std::to_string(form.cargo.kind1));
    put("cargo.2", std::to_string(form.cargo.kind2));
    put("hour", std::to_string(form.hourIndex));
    put("minute", std::to_string(form.minuteIndex));
    put("hourText", form.hourText);
    put("minuteText", form.minuteText);
    put("reserved", form.reserved ? "1" : "0");
    put("date", form.reservationDate);
    put("message", form.message);
    put("goodsName", form.goodsName);
    put("regular", form.regular);
    put("remarks", form.remarks);
    put("terminal", form.terminalPickupText);
    put("originText", form.originText);
    put("destinationText", form.destinationText);
    put("originPlace.name", form.originPlace.name);
    put("originPlace.address", form.originPlace.address);
    put("destinationPlace.name", form.destinationPlace.name);
    put("destinationPlace.address", form.destinationPlace.address);
    for (std::size_t i = 0; i < kOrdererFields; ++i)
        if (form.ordererTyped[i]) put("orderer." + std::to_string(i), *form.ordererTyped[i]);
    return out;
}

// A later duplicate key overwrites an earlier one and lines without '=' are skipped. A missing key
// yields an empty text or the Integer fallback, so the result still needs CheckRestoredDraft.
std::optional<OrderForm> ParseDraft(const std::string& text, const std::string& branch,
                                    const std::string& loginId) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return std::nullopt;
    std::map<std::string, std::string> values;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
    }
    // The branch and login are compared before anything is read into the form, so another user's
    // draft is never returned.
    if (values["branch"] != branch || values["login"] != loginId) return std::nullopt;
    OrderForm form;
    for (const auto& [prefix, entry] :
         {std::pair{"origin", &form.origin}, std::pair{"destination", &form.destination}}) {
        entry->position = Integer(values, std::string(prefix) + ".state", -1);
        for (std::size_t f = 0; f < clients::client_field::kCount; ++f)
            (*entry)[f] = values[std::string(prefix) + "." + std::to_string(f)];
    }
    for (std::size_t r = 0; r < kRowCount; ++r)
        form.selected[r] = Integer(values, "row." + std::to_string(r), 0);
    form.cargo.kind1 = Integer(values, "cargo.1", 0);
    form.cargo.kind2 = Integer(values, "cargo.2", 0);
    form.hourIndex = Integer(values, "hour", 9);
    form.minuteIndex = Integer(values, "minute", 0);
    // Only a present key replaces the default "09" and "00"; the other texts become empty when
    // their key is missing.
    if (values.count("hourText")) form.hourText = values["hourText"];
    if (values.count("minuteText")) form.minuteText = values["minuteText"];
    form.reserved = values["reserved"] == "1";
    form.reservationDate = values["date"];
    form.message = values["message"];
    form.goodsName = values["goodsName"];
    form.regular = values["regular"];
    form.remarks = values["remarks"];
    form.terminalPickupText = values["terminal"];
    form.originText = values["originText"];
    form.destinationText = values["destinationText"];
    form.originPlace = {values["originPlace.name"], values["originPlace.address"]};
    form.destinationPlace = {values["destinationPlace.name"], values["destinationPlace.address"]};
    // Uses find rather than operator[], so a missing key leaves the slot nullopt and the form
    // keeps following the session's value.
    for (std::size_t i = 0; i < kOrdererFields; ++i) {
        auto it = values.find("orderer." + std::to_string(i));
        if (it != values.end()) form.ordererTyped[i] = it->second;
    }
    return form;
}

// Returns false if open, write, fsync, close or rename fails, and removes the temporary file in
// that case; the previous draft at path stays until the rename replaces it.
bool SaveDraft(const std::string& path, const std::string& branch, const std::string& loginId,
               const OrderForm& form) {
    const std::string text = DraftText(branch, loginId, form);
    const std::string temp = path + ".tmp";
    // Mode 0600 limits the file to its owner; O_TRUNC clears a temporary file left behind by a
    // failed save.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried; any other zero or negative result ends the
        // loop as a failure.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // fsync and close run even after a failed write, so the descriptor is always closed and the
    // data reaches the disk before the rename.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<OrderForm> LoadDraft(const std::string& path, const std::string& branch,
                                   const std::string& loginId) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseDraft(ss.str(), branch, loginId);
}

void RemoveDraft(const std::string& path) {
    ::unlink(path.c_str());
}

std::optional<OrderForm> LoadUserDraft(const std::string& workFolder, const std::string& branch,
                                       const std::string& loginId) {
    // The shared file is read only when no draft loads from the user's own file.
    const std::string own = DraftPath(workFolder, branch, loginId);
    if (auto draft = LoadDraft(own, branch, loginId)) return draft;
    const std::string shared = workFolder + kSharedDraftFileName;
    auto draft = LoadDraft(shared, branch, loginId);
    // Another user's draft in the shared file stays there for them.
    if (draft && std::rename(shared.c_str(), own.c_str()) != 0) RemoveDraft(shared);
    return draft;
}

// The names come back in check order: places, orderer texts, free texts, terminal pickup, rows,
// cargo, time and date.
std::vector<std::string> CheckRestoredDraft(OrderForm& form, const OrderForm& fresh,
                                            const core::BasicData& tables) {
    std::vector<std::string> replaced;
    auto text = [&](std::string& value, const std::string& freshValue, const char* name) {
        if (Sendable(value)) return;
        value = freshValue;
        replaced.push_back(name);
    };
    const struct {
        clients::ClientEntry OrderForm::*entry;
        std::string OrderForm::*shown;
        const char* name;
        PlaceLabel OrderForm::*label;
    } places[] = {
        {&OrderForm::origin, &OrderForm::originText, "출발지", &OrderForm::originPlace},
        {&OrderForm::destination, &OrderForm::destinationText, "도착지", &OrderForm::destinationPlace}};
    for (const auto& p : places) {
        bool ok = Sendable(form.*p.shown);
        // The place stays only if its edit text and every one of its client fields pass.
        for (const std::string& field : (form.*p.entry).texts) ok = ok && Sendable(field);
        if (ok) continue;
        // A place is taken whole or not at all: a code without its areas would go out as another place.
        form.*p.entry = fresh.*p.entry;
        form.*p.shown = fresh.*p.shown;
        form.*p.label = fresh.*p.label;
        replaced.push_back(p.name);
    }
    static const char* const kOrdererNames[kOrdererFields] = {"주문자", "부서명", "전화번호", "핸드폰"};
    // Only typed orderer texts are checked; a nullopt slot shows the session value and is left
    // alone.
    for (std::size_t i = 0; i < kOrdererFields; ++i)
        if (form.ordererTyped[i] && !Sendable(*form.ordererTyped[i])) {
            form.ordererTyped[i] = fresh.ordererTyped[i];
            replaced.push_back(kOrdererNames[i]);
        }
    text(form.message, fresh.message, "전달사항");
    text(form.goodsName, fresh.goodsName, "물품명");
    text(form.regular, fresh.regular, "정기배송");
    text(form.remarks, fresh.remarks, "기타사항");
    if (!SendablePickup(form.terminalPickupText)) {
        form.terminalPickupText = fresh.terminalPickupText;
        replaced.push_back("터미널픽업");
    }

    static const char* const kRowNames[kRowCount] = {"경로구분", "차량종류", "물품종류", "지불유형"};
    for (std::size_t r = 0; r < kRowCount; ++r) {
        // The index must lie inside the row's current table, and an empty table allows only 0. A
        // table of 3 entries accepts 0 to 2, and an index of 3 takes fresh's index.
        const auto size = static_cast<int>(RowTable(tables, static_cast<Row>(r)).size());
        const int index = form.selected[r];
        if ((index >= 0 && index < size) || (size == 0 && index == 0)) continue;
        form.selected[r] = fresh.selected[r];
        replaced.push_back(kRowNames[r]);
    }
    // -1 is allowed, since it marks a cargo list with nothing chosen; when either kind fails, both
    // kinds are replaced together.
    const auto kindFits = [](int index, std::size_t size) {
        return index >= -1 && index < static_cast<int>(size);
    };
    if (!kindFits(form.cargo.kind1, tables.VehicleKindTable1().size()) ||
        !kindFits(form.cargo.kind2, tables.VehicleKindTable2().size())) {
        form.cargo = fresh.cargo;
        replaced.push_back("차종 선택");
    }
    // The time comes from the picker's lists: hours 00 to 23, minutes 00 to 50 in steps of ten. Without a
    // reservation the time and date are not sent, so their repair is not worth a word.
    if (form.hourIndex < 0 || form.hourIndex > 23 || !TwoDigits(form.hourText, form.hourIndex) ||
        form.minuteIndex < 0 || form.minuteIndex > 5 || !TwoDigits(form.minuteText, form.minuteIndex * 10)) {
        // For example, hourIndex 14 needs hourText "14" and minuteIndex 3 needs minuteText "30"; a
        // mismatch in any of them replaces all four values.
        form.hourIndex = fresh.hourIndex;
        form.hourText = fresh.hourText;
        form.minuteIndex = fresh.minuteIndex;
        form.minuteText = fresh.minuteText;
        if (form.reserved) replaced.push_back("예약시간");
    }
    // The date must be yyyy-MM-dd and a real calendar day from 1900 on, so 2023-02-29 is replaced.
    if (!ValidDate(form.reservationDate)) {
        form.reservationDate = fresh.reservationDate;
        if (form.reserved) replaced.push_back("예약 날짜");
    }
    return replaced;
}

}  // namespace order
