#pragma once
// The services of the order server by packet code, and the envelope of the history's reply parts.
//
// A packet code is what a client writes into the first two bytes of a packet: the frame type plus 256
// for "a reply is expected". The frame carries the type alone.
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/rowlist.h"

namespace protocol {

namespace packet {
inline constexpr std::uint16_t kReply = 256;  // an empty reply packet, filled by the library
inline constexpr std::uint16_t kLogin = 257;
inline constexpr std::uint16_t kBasicData = 267;
inline constexpr std::uint16_t kBanks = 268;
inline constexpr std::uint16_t kPlaceSearch = 269;
inline constexpr std::uint16_t kAccount = 277;
inline constexpr std::uint16_t kClients = 278;
inline constexpr std::uint16_t kFee = 279;
inline constexpr std::uint16_t kOrder = 282;
inline constexpr std::uint16_t kHistory = 283;
}  // namespace packet

constexpr std::uint8_t FrameType(std::uint16_t packetCode) {
    return static_cast<std::uint8_t>(packetCode & 0xFF);
}

namespace frametype {
inline constexpr std::uint8_t kLogin = FrameType(packet::kLogin);
inline constexpr std::uint8_t kBasicData = FrameType(packet::kBasicData);
inline constexpr std::uint8_t kBanks = FrameType(packet::kBanks);
inline constexpr std::uint8_t kPlaceSearch = FrameType(packet::kPlaceSearch);
inline constexpr std::uint8_t kAccount = FrameType(packet::kAccount);
inline constexpr std::uint8_t kClients = FrameType(packet::kClients);
inline constexpr std::uint8_t kFee = FrameType(packet::kFee);
inline constexpr std::uint8_t kOrder = FrameType(packet::kOrder);
inline constexpr std::uint8_t kHistory = FrameType(packet::kHistory);
}  // namespace frametype

// Request fields that hold a password, or what stands in for one, are shown as this wherever a request
// text is shown or logged. A fixed mask, not one of the password's length: a box seen over a shoulder or
// a log sent to support would otherwise tell how long the password is.
inline constexpr std::string_view kMaskedField = "****";

// The request text with its password fields masked; every other byte as it was. An empty password field
// stays empty: the server reads it as "unchanged", and whoever reads the text needs to see that.
std::string MaskedRequest(std::uint8_t frameType, std::string_view request);

// History replies come in parts: "number" 0x01 "flag" 0x01, then a row list. "E" (or no flag at all)
// marks the last part; our server flags the others "C".
inline constexpr std::string_view kMorePartsFlag = "C";
inline constexpr std::string_view kLastPartFlag = "E";
inline constexpr std::size_t kHistoryColumns = 18;

std::string BuildHistoryPart(std::size_t number, std::string_view flag, std::string_view rowList);

// The flag of a part: the second 0x01-separated field, empty when there is none.
std::string_view HistoryPartFlag(std::string_view text);

// A reply ends the history when it is not a success or its flag is "E" or empty.
bool IsLastHistoryPart(std::uint8_t status, std::string_view text);

// Whether another reply frame follows this one for the same request: a history part that is not the
// last, or a reply of type 26 whose second field counts the parts still to come.
bool MorePartsFollow(std::uint8_t type, std::uint8_t status, std::string_view text);

struct HistoryPart {
    std::string_view number;
    std::string_view flag;
    std::string_view rowList;  // the rest: count, then rows (parse with ParseRowList)
};
HistoryPart SplitHistoryPart(std::string_view text);

}  // namespace protocol
