/*
 * Masks secret request fields, builds and splits history reply parts, and decides from a reply
 * frame whether more frames of the same reply follow. MaskedRequest numbers fields from 1 and
 * looks each up in kSecretFields. SplitHistoryPart cuts a part into number, flag and row list, and
 * IsLastHistoryPart and MorePartsFollow read its flag.
 */
#include "protocol/services.h"

#include "protocol/fields.h"
#include "protocol/frame.h"

namespace protocol {
namespace {

struct SecretField {
    std::uint8_t type;
    std::size_t field;  // counted from 1, as the requests are written down
};

// The login's digest is not the password, but with the challenge beside it a password can be tried
// against it offline.
constexpr SecretField kSecretFields[] = {
    {frametype::kLogin, 3},
    {frametype::kAccount, 5},
};

bool IsSecret(std::uint8_t type, std::size_t field) {
    for (const auto& s : kSecretFields)
        if (s.type == type && s.field == field) return true;
    return false;
}

}  // namespace

std::string MaskedRequest(std::uint8_t frameType, std::string_view request) {
    std::string out;
    out.reserve(request.size());
    // Fields are numbered from 1 to match kSecretFields. A request that ends in a separator yields
    // a final empty piece, so the output ends in a separator too.
    for (std::size_t field = 1, start = 0;; ++field) {
        const std::size_t end = request.find(kFieldSep, start);
        const std::string_view text =
            request.substr(start, end == std::string_view::npos ? end : end - start);
        // An empty secret stays empty, so a request that leaves the password unchanged still shows
        // that.
        out.append(IsSecret(frameType, field) && !text.empty() ? kMaskedField : text);
        if (end == std::string_view::npos) break;
        out.push_back(kFieldSep);
        start = end + 1;
    }
    return out;
}

std::string BuildHistoryPart(std::size_t number, std::string_view flag, std::string_view rowList) {
    std::string out = std::to_string(number);
    out.reserve(out.size() + flag.size() + rowList.size() + 2);
    out.push_back(kFieldSep);
    out.append(flag);
    out.push_back(kFieldSep);
    out.append(rowList);
    return out;
}

// The parts are views into text, which must outlive the result. Missing parts stay empty, so "1"
// gives only a number.
HistoryPart SplitHistoryPart(std::string_view text) {
    HistoryPart part;
    std::size_t first = text.find(kFieldSep);
    part.number = text.substr(0, first);
    if (first == std::string_view::npos) return part;
    text.remove_prefix(first + 1);
    std::size_t second = text.find(kFieldSep);
    part.flag = text.substr(0, second);
    if (second != std::string_view::npos) part.rowList = text.substr(second + 1);
    return part;
}

std::string_view HistoryPartFlag(std::string_view text) {
    return SplitHistoryPart(text).flag;
}

bool IsLastHistoryPart(std::uint8_t status, std::string_view text) {
    if (status != kStatusSuccess) return true;
    std::string_view flag = HistoryPartFlag(text);
    // Per the tests, "C" continues the reply and "E" ends it; a missing or empty flag ends it as
    // well.
    return flag.empty() || flag == kLastPartFlag;
}

bool MorePartsFollow(std::uint8_t type, std::uint8_t status, std::string_view text) {
    // For this type, the second field counts the parts still to come. The status is not consulted.
    // Examples: "007" means more, while "0", "-2" and "abc" do not.
    if (type == frametype::kOrder) {
        // Read like atoi: blanks, a sign, digits; anything else ends the number.
        std::string_view count = HistoryPartFlag(text);
        std::size_t i = count.find_first_not_of(" \t");
        if (i == std::string_view::npos) return false;
        if (count[i] == '+') ++i;
        while (i < count.size() && count[i] == '0') ++i;
        // After leading zeros are skipped, a nonzero digit means the count is positive; "00" and
        // "+" reach no such digit and give false.
        return i < count.size() && count[i] >= '1' && count[i] <= '9';
    }
    if (type == frametype::kHistory) return !IsLastHistoryPart(status, text);
    return false;
}

}  // namespace protocol
