/*
 * Builds the fee request from the form's two place codes and the session, and reads the first
 * reply row into a FeeQuote. That quote then becomes the message box text or a single vehicle's
 * fee. MissingPlaceMessage checks for empty place codes; FeeRequest itself sends whatever codes
 * are there.
 */
#include "order/feeinquiry.h"

#include "core/sessionfields.h"
#include "lists/formatamount.h"
#include "platform/cp949.h"
#include "protocol/fields.h"

namespace order {

using clients::client_field::kPlaceCode;

std::string MissingPlaceMessage(const OrderForm& form) {
    if (form.origin[kPlaceCode].empty()) return "출발지를 선택하세요.";
    if (form.destination[kPlaceCode].empty()) return "도착지를 선택하세요.";
    return {};
}

std::string FeeRequest(const OrderForm& form, const SessionRecord& session) {
    using namespace core::session_field;
    return protocol::BuildRequest(
        {core::SessionField(session, kAccountKey), core::SessionField(session, kBranch),
         core::SessionField(session, kCustomerNo), form.origin[kPlaceCode], form.destination[kPlaceCode]});
}

std::optional<FeeQuote> ParseFeeReply(const core::ServiceReply& reply) {
    if (!reply.Succeeded() || reply.rows.empty()) return std::nullopt;
    FeeQuote quote;
    quote.origin = std::string(reply.rows.field(0, 0));
    quote.destination = std::string(reply.rows.field(0, 1));
    // Fee columns start at field 2, after the two place names; column i belongs to
    // kFeeVehicles[i], so field 5 (i = 3) is 화물.
    for (std::size_t i = 0; i < quote.fees.size(); ++i)
        quote.fees[i] = lists::CellInteger(reply.rows.field(0, 2 + i));
    return quote;
}

std::string FeeMessage(const FeeQuote& quote) {
    using platform::Cp949;
    static const char* const kLabels[] = {
        "\t오토바이 : ", "\t다 마 스 : ", "\t라    보 : ", "\t화    물 : ", "\t지 하 철 : ", "\t배    달 : "};
    std::string text =
        quote.origin + Cp949("에서 ") + quote.destination + Cp949("까지 예상금액은 다음과 같습니다.\r");
    for (std::size_t i = 0; i < quote.fees.size(); ++i) {
        text += Cp949(kLabels[i]) + lists::FormatAmount(quote.fees[i]) + Cp949(" 원");
        // Fee lines are joined by '\r', with none after the last line.
        if (i + 1 < quote.fees.size()) text += "\r";
    }
    return text;
}

std::optional<std::int32_t> FeeForVehicle(const FeeQuote& quote, std::string_view vehicleName) {
    // Each name is converted to CP949 before the comparison because vehicleName is CP949; a name
    // outside the six gives nullopt.
    for (std::size_t i = 0; i < kFeeVehicles.size(); ++i)
        if (platform::Cp949(kFeeVehicles[i]) == vehicleName) return quote.fees[i];
    return std::nullopt;
}

}  // namespace order
