/*
 * Checks and joins the eight terminal pickup values. MissingValueMessage walks value/message pairs
 * in a fixed order and returns the message of the first empty value. TerminalPickupText joins
 * seven parts with 0x02; the arrival date and time share one part, separated by a space.
 */
#include "order/terminalpickup.h"

#include <iterator>
#include <utility>

namespace order {

std::string MissingValueMessage(const TerminalPickupValues& v) {
    // The table holds pointers into v, and its order is the order in which missing values are
    // reported.
    const std::pair<const std::string*, const char*> checks[] = {
        {&v.carrier, "운송차편을 입력하세요!!!"},     {&v.ticket, "물표번호를 입력하세요!!!"},
        {&v.area, "출발지역을 입력하세요!!!"},        {&v.departure, "출발시간을 입력하세요!!!"},
        {&v.arrivalDate, "도착일시를 입력하세요!!!"}, {&v.arrivalTime, "도착시간을 입력하세요!!!"},
        {&v.sender, "보낸사람을 입력하세요!!!"},      {&v.receiver, "받는사람을 입력하세요!!!"},
    };
    for (const auto& [value, message] : checks)
        if (value->empty()) return message;
    return {};
}

std::string TerminalPickupText(const TerminalPickupValues& v) {
    const std::string parts[] = {
        v.carrier, v.ticket, v.area, v.departure, v.arrivalDate + " " + v.arrivalTime, v.sender, v.receiver};
    std::string text;
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        // The separator goes before every part except the first, so there is no leading or
        // trailing 0x02; an empty value still keeps its place between separators.
        if (i) text.push_back('\x02');
        text += parts[i];
    }
    return text;
}

}  // namespace order
