#pragma once
// "다시 주문": a past order as its history row tells it, made into the form of a new order, without a
// window. The row names its places by name and address only; which place each one is comes from the
// place search (SinglePlaceMatch), or from the user where the search cannot tell.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "order/orderform.h"
#include "order/poisearch.h"
#include "protocol/rowlist.h"

namespace order {

// What a history row carries of its order (CP949, as the row shows it).
struct PastOrder {
    std::string originName;  // 출발지: the place's 표시동
    std::string originAddress;
    std::string originCompany;  // 출발지회사명
    std::string destinationName;
    std::string destinationAddress;
    std::string destinationCompany;
    std::string payment;      // 결제: the payment kind by its name
    std::string memo;         // 메모: what went as 전달사항
    std::string reservation;  // 예약시간: "yyyy-MM-dd HH:mm", or empty
};

// The form of the repeated order: the form's defaults (as right after login) with the orderer texts the
// user typed, then what the row carries. Both places are left empty, their edits showing the row's
// names, until they are resolved. `today` is the date picker's text for an order without a reservation.
// What the row holds but the form cannot take (a payment name the table lacks, a reservation text that
// is no time) is named in `notTaken` (UTF-8 captions) and keeps the default.
OrderForm RepeatedForm(const OrderForm& current, const PastOrder& past, const SessionRecord& session,
                       const core::BasicData& tables, const std::string& today,
                       std::vector<std::string>* notTaken = nullptr);

// The one place among a search's rows that is the row's: its name (표시동, or 동/읍/면 where it has
// none, as the server names it) is the row's and the row's address begins with its 도/시, 시/구/군 and
// 동/읍/면. nullopt when none or more than one is.
std::optional<PoiRecord> SinglePlaceMatch(const protocol::RowList& rows, std::string_view name,
                                          std::string_view address);

// Takes a resolved place into the form's origin or destination, as a pick in the place search does.
void TakeResolvedPlace(OrderForm& form, bool origin, const PoiRecord& place);

// What the order tab says about places it could not resolve ("도착지를 찾지 못했습니다. 직접 입력해
// 주세요."); empty when both are resolved.
std::string UnresolvedText(bool origin, bool destination);

}  // namespace order
