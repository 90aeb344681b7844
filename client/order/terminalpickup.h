#pragma once
// The terminal pickup details of an order: eight values, checked in a fixed order, sent as one text.
#include <string>

namespace order {

struct TerminalPickupValues {
    // CP949, as typed.
    std::string carrier;      // 운송차편
    std::string ticket;       // 물표번호
    std::string area;         // 출발지역
    std::string departure;    // 출발시간
    std::string arrivalDate;  // 도착일시: the date picker's text, "yyyy-MM-dd"
    std::string arrivalTime;  // 도착시간
    std::string sender;       // 보낸사람
    std::string receiver;     // 받는사람
};

// The message for the first empty value in the order 운송차편, 물표번호, 출발지역, 출발시간, 도착일시,
// 도착시간, 보낸사람, 받는사람 (UTF-8); empty when every value is there.
std::string MissingValueMessage(const TerminalPickupValues& v);

// The seven parts joined by 0x02: carrier, ticket, area, departure, "<date> <arrival time>", sender,
// receiver. Values are passed on as they are.
std::string TerminalPickupText(const TerminalPickupValues& v);

}  // namespace order
