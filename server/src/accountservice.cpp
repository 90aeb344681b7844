/*
 * Checks a 27-field account update for the session's own user, stores it, then refreshes the
 * session from the stored record.
 */
#include "accountservice.h"

#include "loginservice.h"
#include "requestfields.h"
#include "texts.h"

namespace server {

Reply AccountService::Update(Session& session, std::string_view body) {
    auto req = ParseRequest(body, 27);
    if (req.refusal) return *req.refusal;
    if (auto refusal = CheckOwner(session, req.fields, 4)) return *refusal;
    auto& f = req.fields;
    // at(n) reads field n counted from 1, matching the field numbers used below.
    auto at = [&f](std::size_t n) -> std::string& { return f[n - 1]; };

    // An empty base place or bank skips its check; a non-empty one must exist in the store.
    if (!at(14).empty() && !store_.FindPlace(at(14))) return Reply::Refused(text::kBasePlaceInvalid);
    if (!at(23).empty() && !store_.CodeName("G", at(23))) return Reply::Refused(text::kBankInvalid);
    // Fields 5 to 27 are measured in their ToWire form.
    for (std::size_t n = 5; n <= 27; ++n)
        if (ToWire(at(n)).size() > kSessionFieldMaxBytes) return Reply::Refused(text::kTooLong);
    for (std::size_t n : {26u, 27u})
        if (at(n) != "Y" && at(n) != "N") return Reply::Refused(text::kSmsInvalid);

    // An empty password keeps the current one: a client that never loaded it must not lock the user out.
    AccountUpdate u{at(5),  at(6),  at(7),  at(8),  at(9),  at(10), at(11), at(12),
                    at(13), at(14), at(15), at(16), at(17), at(18), at(19), at(20),
                    at(21), at(22), at(23), at(24), at(25), at(26), at(27)};
    store_.UpdateAccount(session.userId, u);
    // If the record can no longer be read, the session keeps its old values.
    if (auto user = store_.UserById(session.userId)) session = SessionOf(*user);
    return Reply::Success();
}

}  // namespace server
