#pragma once
// The chosen origin or destination as the user knows it: the place's own name and its address. The
// edits show only the area (동), which many places share; this tells them apart. Shown beside the edits
// and in the confirmation, kept with the draft, never sent.
#include <string>

#include "clients/cliententry.h"
#include "zelvorin_net.h"

namespace order {

struct PoiRecord;

struct PlaceLabel {
    std::string name;     // CP949
    std::string address;  // CP949

    bool empty() const { return name.empty() && address.empty(); }
    bool operator==(const PlaceLabel&) const = default;
};

// A place-search row: its 표시동 column is the place's own name (논현주민센터), its three area columns
// the address.
PlaceLabel PlaceLabelOfPoi(const PoiRecord& poi);

// A client of the book: the company and the client's name; the address is the areas followed by the
// 상세지명, or by the 표시동 when there is no 상세지명 and it says more than the 동.
PlaceLabel PlaceLabelOfClient(const clients::ClientEntry& client);

// The customer's base place: its display name and the address of the session (fields 21 and 22).
PlaceLabel PlaceLabelOfBase(const SessionRecord& session);

// "name (address)", or whichever of the two there is (CP949).
std::string PlaceLabelText(const PlaceLabel& label);

// The confirmation's lines for the chosen places, each "   출발장소 : " or "   도착장소 : ", the label
// text and "\r"; none for a side without a label.
std::string PlaceConfirmationLines(const PlaceLabel& origin, const PlaceLabel& destination);

}  // namespace order
