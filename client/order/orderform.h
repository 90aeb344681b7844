#pragma once
// The order being prepared on the order tab, and what is made of it: the confirmation text and the
// 43-field order request. No widgets here.
#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/cliententry.h"
#include "core/basicdata.h"
#include "order/placelabel.h"
#include "zelvorin_net.h"

namespace order {

inline constexpr const char* kCargoTruckCode = "18804";
inline constexpr std::size_t kButtonsPerRow = 6;
// The fourth vehicle button opens the cargo-truck options.
inline constexpr int kCargoButton = 3;

// The four button rows of the form, top to bottom.
enum class Row { Route = 0, Vehicle = 1, Goods = 2, Payment = 3 };
inline constexpr std::size_t kRowCount = 4;

// The orderer's 주문자, 부서명, 전화번호 and 핸드폰 (request fields 4 to 7, in this order) and the session
// fields they start from.
inline constexpr std::size_t kOrdererFields = 4;
inline constexpr std::array<int, kOrdererFields> kOrdererSessionFields = {8, 7, 9, 12};

struct CargoOptions {
    int kind1 = 0;  // index into VehicleKindTable1; -1 when nothing was chosen
    int kind2 = 0;  // index into VehicleKindTable2
};

struct OrderForm {
    clients::ClientEntry origin;
    clients::ClientEntry destination;
    std::array<int, kRowCount> selected{0, 0, 0, 0};
    CargoOptions cargo;
    int hourIndex = 9;
    std::string hourText = "09";
    int minuteIndex = 0;
    std::string minuteText = "00";
    bool reserved = false;
    std::string reservationDate;  // "yyyy-MM-dd", the date picker's text
    // Texts as typed, CP949; 전달사항 with "\r\n" line ends.
    std::string message;    // 전달사항
    std::string goodsName;  // 물품명
    std::string regular;    // 정기배송 (shown, never sent)
    std::string remarks;    // 기타사항
    std::string terminalPickupText;
    // What the 출발지 and 도착지 edits show (CP949): kept with the draft, never sent.
    std::string originText;
    std::string destinationText;
    // The chosen places by their own names and addresses (CP949): shown, never sent.
    PlaceLabel originPlace;
    PlaceLabel destinationPlace;
    // What the user typed over the session's orderer texts (CP949), by kOrdererFields position; nullopt
    // while the form shows the session's value, which then follows a change on the account tab.
    std::array<std::optional<std::string>, kOrdererFields> ordererTyped;

    std::string TimeText() const { return hourText + ":" + minuteText; }
    // The date picker's text, a blank and the time when a reservation is set; else empty.
    std::string ReservationText() const {
        return reserved ? reservationDate + " " + TimeText() : std::string();
    }

    int& Selected(Row row) { return selected[static_cast<std::size_t>(row)]; }
    int Selected(Row row) const { return selected[static_cast<std::size_t>(row)]; }
};

const core::CodeTable& RowTable(const core::BasicData& tables, Row row);

// The entry the row's selection names; nullptr when the index is outside the table.
const core::CodeEntry* SelectedEntry(const OrderForm& form, const core::BasicData& tables, Row row);

// The last entry whose name equals the session's payment name, else 0.
int DefaultPaymentIndex(const core::CodeTable& payments, std::string_view paymentName);

// The customer's base place as an origin: place code, areas, display name, address and the two
// coordinates from the session (the state stays -1). Unchanged when the session has no base place.
void TakeBasePlace(clients::ClientEntry& entry, const SessionRecord& session);

// The form right after login: base-place origin, first route, vehicle and goods, payment by the
// session's payment name.
void InitialiseForm(OrderForm& form, const SessionRecord& session, const core::BasicData& tables);

// The orderer text at position i (0 = 주문자 ... 3 = 핸드폰) as the form shows it: typed, else the session's.
std::string OrdererText(const OrderForm& form, const SessionRecord& session, std::size_t i);

// Whether a reservation is set for a time before `now` (a date or time that cannot be read counts as
// passed: it must not go out unseen).
bool ReservationHasPassed(const OrderForm& form, std::time_t now);

// The cargo codes of request fields 33 and 34: only for the cargo truck and a real index, else "0".
std::string CargoCode(const OrderForm& form, const core::BasicData& tables, bool secondTable);

std::vector<std::string> OrderRequestFields(const OrderForm& form, const SessionRecord& session,
                                            const core::BasicData& tables);
std::string OrderRequest(const OrderForm& form, const SessionRecord& session, const core::BasicData& tables);

// "다음과 같이 접수하시겠습니까 ?\r" and the six lines, in CP949.
std::string ConfirmationText(const OrderForm& form, const core::BasicData& tables);

}  // namespace order
