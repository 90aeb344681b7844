/*
 * Copies the cells a repeated order needs from one shown history row into an order::PastOrder:
 * both places with their addresses and companies, the payment, the memo and the reservation. Place
 * and payment columns come from history_field; the rest are the constants below, which must match
 * the list's layout.
 */
#include "history/pastorderrow.h"

#include "history/historylist.h"

namespace history {
namespace {

// The history's columns a repeated order reads, beside those historylist names.
constexpr std::size_t kOriginCompany = 4;
constexpr std::size_t kOriginAddress = 6;
constexpr std::size_t kDestinationCompany = 7;
constexpr std::size_t kDestinationAddress = 9;
constexpr std::size_t kMemo = 16;
constexpr std::size_t kReservation = 17;

}  // namespace

order::PastOrder PastOrderOfRow(const lists::ReportList& list, std::size_t shownRow) {
    using namespace history_field;
    // Each cell becomes an owned std::string, still in the row's CP949, so the PastOrder does not
    // depend on the list afterwards.
    auto cell = [&](std::size_t c) { return std::string(list.Cell(shownRow, c)); };
    order::PastOrder past;
    past.originName = cell(kOrigin);
    past.originAddress = cell(kOriginAddress);
    past.originCompany = cell(kOriginCompany);
    past.destinationName = cell(kDestination);
    past.destinationAddress = cell(kDestinationAddress);
    past.destinationCompany = cell(kDestinationCompany);
    past.payment = cell(kPayment);
    past.memo = cell(kMemo);
    past.reservation = cell(kReservation);
    return past;
}

}  // namespace history
