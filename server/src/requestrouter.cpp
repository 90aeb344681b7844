/*
 * Routes each incoming frame by its type byte. Handle checks the type and runs the login exchange.
 * Until the connection's state holds a session it refuses every other frame. Once a session exists
 * it passes the frame to Serve, which builds the store, order book and services over the shared
 * database for that one frame and sends their replies through the sink. Every reply goes through a
 * wrapper that records its status. A service that throws is logged and answered with a
 * server-error refusal.
 */
#include "requestrouter.h"

#include "accountservice.h"
#include "catalogservice.h"
#include "historyservice.h"
#include "log.h"
#include "loginservice.h"
#include "orderbook.h"
#include "orderservice.h"
#include "store.h"
#include "texts.h"

namespace server {

// Linear search over the nine served types; an unknown type makes Handle close the connection
// before any reply is sent.
bool RequestRouter::KnownType(std::uint8_t type) {
    using namespace frametype;
    for (std::uint8_t t :
         {kLogin, kBasicData, kBanks, kPlaceSearch, kAccount, kClients, kFee, kOrder, kHistory})
        if (t == type) return true;
    return false;
}

Outcome RequestRouter::Handle(ConnectionState& state, std::uint8_t type, std::string_view body,
                              const ReplySink& sink, std::uint8_t& lastStatus) {
    // Serve and the history search get this wrapper as their sink, so lastStatus follows every
    // reply of the frame, refusals included.
    auto send = [&](const Reply& r) {
        lastStatus = r.status;
        return sink(r);
    };
    if (!KnownType(type)) return Outcome::Close;
    try {
        if (type == frametype::kLogin) {
            // A second login on a logged-in connection is refused, but the connection and its
            // session stay.
            if (state.session) {
                send(Reply::Refused(text::kAlreadyLoggedIn));
                return Outcome::Continue;
            }
            Store store(db_);
            Reply r = LoginService(store).Login(state.challenge, body, state.session);
            // A refused login ends the connection: the next attempt gets a fresh challenge.
            return send(r) && state.session ? Outcome::Continue : Outcome::Close;
        }
        // Any other frame before a successful login is refused and ends the connection.
        if (!state.session) {
            send(Reply::Refused(text::kLoginFirst));
            return Outcome::Close;
        }
        Serve(*state.session, type, body, send);
    } catch (const std::exception& e) {
        // A throw from login or a service still answers the frame with a server-error refusal and
        // keeps the connection open.
        LogLine(std::string("request of type ") + std::to_string(type) + " failed: " + e.what());
        send(Reply::Refused(text::kServerError));
    }
    return Outcome::Continue;
}

void RequestRouter::Serve(Session& session, std::uint8_t type, std::string_view body, const ReplySink& sink) {
    using namespace frametype;
    Store store(db_);
    OrderBook book(db_);
    CatalogService catalog(store);
    switch (type) {
        case kBasicData:
            sink(catalog.BasicData(session, body));
            break;
        case kBanks:
            sink(catalog.Banks(body));
            break;
        case kPlaceSearch:
            sink(catalog.PlaceSearch(body));
            break;
        case kClients:
            sink(catalog.ClientList(session, body));
            break;
        case kFee:
            sink(catalog.Fee(session, body));
            break;
        case kAccount:
            sink(AccountService(store).Update(session, body));
            break;
        case kOrder:
            sink(OrderService(store, book).Place(session, body, settings_.now()));
            break;
        case kHistory:
            HistoryService(book, settings_.partRows).Search(session, body, sink);
            break;
        default:
            break;
    }
}

}  // namespace server
