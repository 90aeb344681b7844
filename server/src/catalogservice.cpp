/*
 * Answers read-only look-ups. Each handler parses the request with a fixed field count, returns
 * the refusal from parsing or the owner check, queries the store and writes a row list: a count,
 * the field separator, then rows from AppendRow, with each text field passed through RowField and
 * ToWire first.
 */
#include "catalogservice.h"

#include <algorithm>
#include <cstdio>

#include "protocol/fields.h"
#include "protocol/rowlist.h"
#include "requestfields.h"
#include "tariff.h"
#include "texts.h"

namespace server {
namespace {

// Six decimals: 126.978 becomes "126.978000".
std::string Coord(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

// Strips spaces, tabs, CR and LF at both ends. For an all-blank string, b ends up past e, which
// gives an empty result.
std::string Trim(std::string_view s) {
    auto notBlank = [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
    auto b = std::find_if(s.begin(), s.end(), notBlank);
    auto e = std::find_if(s.rbegin(), s.rend(), notBlank).base();
    return b < e ? std::string(b, e) : std::string();
}

}  // namespace

Reply CatalogService::CodeTableReply(std::string_view service) {
    std::string body;
    auto rows = store_.CodeTable(service);
    body = std::to_string(rows.size());
    body.push_back(protocol::kFieldSep);
    // Only the first two columns of each code-table row are sent.
    for (const auto& r : rows) protocol::AppendRow(body, {ToWire(RowField(r[0])), ToWire(RowField(r[1]))});
    return Reply::Success(std::move(body));
}

Reply CatalogService::BasicData(const Session& session, std::string_view body) {
    auto req = ParseRequest(body, 2);
    if (req.refusal) return *req.refusal;
    if (auto refusal = CheckOwner(session, req.fields, 1)) return *refusal;
    // The table asked for is the second field; only the six listed codes are answered.
    const std::string& service = req.fields[1];
    for (const char* known : {"148", "186", "187", "188", "190", "191"})
        if (service == known) return CodeTableReply(service);
    return Reply::Refused(text::kUnknownTable);
}

Reply CatalogService::Banks(std::string_view body) {
    auto req = ParseRequest(body, 2);
    if (req.refusal) return *req.refusal;
    // Only the "G" table is served here, the same table whose codes the account update accepts as
    // banks.
    if (req.fields[0] != "G") return Reply::Refused(text::kUnknownTable);
    return CodeTableReply("G");
}

Reply CatalogService::PlaceSearch(std::string_view body) {
    auto req = ParseRequest(body, 3);
    if (req.refusal) return *req.refusal;
    std::string text = Trim(req.fields[2]);
    // Blank-only search text is refused instead of being searched for.
    if (text.empty()) return Reply::Refused(text::kSearchEmpty);
    std::string out;
    // At most kMaxPlaceRows places come back. The count written is the number returned, so it
    // always matches the rows.
    auto places = store_.SearchPlaces(text, kMaxPlaceRows);
    out = std::to_string(places.size());
    out.push_back(protocol::kFieldSep);
    for (const Place& p : places) {
        // Ten fields per place, in this order, with the coordinates as six-decimal text.
        std::vector<std::string> row{std::to_string(p.poiId),
                                     p.type,
                                     p.code,
                                     p.area1,
                                     p.area2,
                                     p.area3,
                                     p.display,
                                     p.phone,
                                     Coord(p.lon),
                                     Coord(p.lat)};
        for (auto& f : row) f = ToWire(RowField(f));
        protocol::AppendRow(out, row);
    }
    return Reply::Success(std::move(out));
}

Reply CatalogService::ClientList(const Session& session, std::string_view body) {
    auto req = ParseRequest(body, 4);
    if (req.refusal) return *req.refusal;
    if (auto refusal = CheckOwner(session, req.fields, 3)) return *refusal;
    auto clients = store_.Clients(session.customerId);
    std::string out = std::to_string(clients.size());
    out.push_back(protocol::kFieldSep);
    // One row buffer is reused; each client overwrites all kClientFields slots before its row is
    // appended.
    std::vector<std::string> row(kClientFields);
    for (const ClientRow& c : clients) {
        for (std::size_t i = 0; i < kClientFields; ++i) row[i] = ToWire(RowField(c[i]));
        protocol::AppendRow(out, row);
    }
    return Reply::Success(std::move(out));
}

Reply CatalogService::Fee(const Session& session, std::string_view body) {
    auto req = ParseRequest(body, 5);
    if (req.refusal) return *req.refusal;
    if (auto refusal = CheckOwner(session, req.fields, 3)) return *refusal;
    // The fourth and fifth fields name the two places; if either is unknown, the whole request is
    // refused.
    auto from = store_.FindPlace(req.fields[3]);
    auto to = store_.FindPlace(req.fields[4]);
    if (!from || !to) return Reply::Refused(text::kPlaceUnknown);
    // The fee rests on the straight-line distance between the two places' coordinates.
    auto fees = FeesForDistance(StraightDistanceKm(from->lon, from->lat, to->lon, to->lat));
    std::vector<std::string> row{ToWire(RowField(from->display)), ToWire(RowField(to->display))};
    for (int fee : fees) row.push_back(std::to_string(fee));
    // A one-row list: the two display names, then each fee in the order FeesForDistance gave.
    return Reply::Success(protocol::BuildRowList({row}));
}

}  // namespace server
