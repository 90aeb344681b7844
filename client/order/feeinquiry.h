#pragma once
// The expected fee between the order's origin and destination, for every vehicle kind at once.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/servicereply.h"
#include "order/orderform.h"

namespace order {

// Seen by the user: the name a failure box shows ("Error: <name> <request>"), kept as it always was.
inline constexpr const char* kFeeInquireMethod = "CTab1Order::OnBnClickedButtonFeeInquire";

// The vehicle kinds of the fee columns, in reply order.
inline constexpr std::array<const char*, 6> kFeeVehicles = {"오토바이", "다마스", "라보",
                                                            "화물",     "지하철", "배달"};

struct FeeQuote {
    std::string origin;  // as the server words it, CP949
    std::string destination;
    std::array<std::int32_t, 6> fees{};
};

// The message that stops an inquiry before it is sent: no place code for the origin, then for the
// destination; empty when both are there.
std::string MissingPlaceMessage(const OrderForm& form);

// Request 279: account key, branch, customer number, the two place codes.
std::string FeeRequest(const OrderForm& form, const SessionRecord& session);

// The first row of an 'S' reply; nullopt when there is none.
std::optional<FeeQuote> ParseFeeReply(const core::ServiceReply& reply);

// "<origin>에서 <destination>까지 예상금액은 다음과 같습니다.\r" and the six fee lines, CP949.
std::string FeeMessage(const FeeQuote& quote);

// The fee of the vehicle with this name (CP949), when it is one of the fee columns.
std::optional<std::int32_t> FeeForVehicle(const FeeQuote& quote, std::string_view vehicleName);

}  // namespace order
