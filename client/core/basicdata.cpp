/*
 * Keeps the basic-data code tables in enum order, fetching each through Services::Call and parsing
 * its rows with ParseCodeTable; an unloaded slot reads as one shared empty table.
 */
#include "core/basicdata.h"

#include "core/services.h"
#include "protocol/fields.h"
#include "protocol/services.h"

namespace core {

const CodeTable& BasicData::Table(BasicTable t) const {
    // One static empty table, so the returned reference stays valid for any caller.
    static const CodeTable kEmpty;
    const auto& table = tables_[Index(t)];
    return table ? *table : kEmpty;
}

void BasicData::Clear() {
    for (auto& t : tables_) t.reset();
}

std::string BasicData::RequestText(BasicTable t, const std::string& accountKey) {
    // The bank request puts the service code first with an empty second field; the others put the
    // account key first.
    if (t == BasicTable::Bank) return protocol::BuildRequest({kServiceCodes[Index(t)], ""});
    return protocol::BuildRequest({accountKey, kServiceCodes[Index(t)]});
}

std::uint16_t BasicData::PacketCode(BasicTable t) {
    return t == BasicTable::Bank ? protocol::packet::kBanks : protocol::packet::kBasicData;
}

bool BasicData::Load(Services& service, const std::string& accountKey) {
    for (std::size_t i = 0; i < kBasicTableCount; ++i) {
        const auto t = static_cast<BasicTable>(i);
        const std::string request = RequestText(t, accountKey);
        ServiceReply reply = service.Call(kBasicDataMethod, PacketCode(t), request);
        // Stops at the first undelivered reply: tables already loaded keep their new contents, and
        // later ones keep whatever they held before.
        if (!reply.delivered) return false;
        tables_[i] = std::make_unique<CodeTable>(ParseCodeTable(reply.rows));
    }
    return true;
}

}  // namespace core
