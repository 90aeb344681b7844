#pragma once
// One order of a file of orders: the form it makes, the places it still needs and its state from the
// check to the server's answer. No widgets here.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batchcolumns.h"
#include "batch/ordersheet.h"
#include "core/basicdata.h"
#include "order/orderform.h"
#include "order/poisearch.h"
#include "protocol/rowlist.h"

namespace batch {

enum class RowState { Searching, Ready, Choose, NotFound, Error, Sending, Accepted, Refused, Unconfirmed };
const char* StateText(RowState state);
// The state a results file or the result log names; Searching when the text names none that sticks.
RowState StickyStateOf(std::string_view text);

// Where one place of the row stands.
enum class PlaceState { FromBase, Searching, Found, Several, None };

struct RowPlace {
    std::string text;  // CP949, as searched
    PlaceState state = PlaceState::Searching;
    std::vector<order::PoiRecord> candidates;  // what the search found when it found several
    std::string shown;                         // UTF-8: the chosen place's own name and address
};

struct BatchRow {
    int number = 0;                  // the row number a spreadsheet shows
    std::vector<std::string> cells;  // UTF-8, as read
    std::string key;                 // what the result log knows the row by
    order::OrderForm form;
    RowPlace origin;
    RowPlace destination;
    RowState state = RowState::Searching;
    std::string error;   // UTF-8; set: the row can never be sent as it is
    std::string reason;  // UTF-8, what the list shows beside the state
    bool excluded = false;

    // Ready and not excluded: what "접수" sends.
    bool Sendable() const { return state == RowState::Ready && !excluded; }
    // Sent once already (accepted, or perhaps): never sent again.
    bool Settled() const { return state == RowState::Accepted || state == RowState::Unconfirmed; }
    const std::string& Cell(const ColumnMap& map, Column c) const;
};

// The row's form from its cells over the session's defaults; names, date and texts checked. The row is
// then an error or waits for its places.
BatchRow MakeRow(const SheetRow& sheetRow, const ColumnMap& map, const SessionRecord& session,
                 const core::BasicData& tables, std::time_t now);

// The CP949 text a place cell is searched by; nullopt when it cannot be (the row then says why).
std::optional<std::string> PlaceTextOf(const std::string& utf8Cell);

// Keys that tell rows apart for the result log, one per row: their texts, and the how-manieth of equal
// rows it is.
std::vector<std::string> RowKeys(const std::vector<SheetRow>& rows);

// The places of a place-search reply (its row-list text, or its rows as parsed).
std::vector<order::PoiRecord> PlacesOfReply(std::string_view rowListText);
std::vector<order::PoiRecord> PlacesOfRows(const protocol::RowList& rows);

// What a search for the row's place found: one place (or the one place named exactly as searched) is
// taken; several leave the choice to the user; none leaves it not found.
void TakeSearchResult(BatchRow& row, bool origin, const std::vector<order::PoiRecord>& places);
// The place the user chose for the row.
void ChoosePlace(BatchRow& row, bool origin, const order::PoiRecord& place);
// The row's state and reason from its error and places (a row the server has answered keeps its state).
void Settle(BatchRow& row);

// "표시동 (도/시 시/구/군 동/읍/면)" of a place, UTF-8.
std::string PlaceDescription(const order::PoiRecord& place);

}  // namespace batch
