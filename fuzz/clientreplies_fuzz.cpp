// What the client makes of server replies and of its own files: list rows (client book, place search),
// history parts, the fee reply, the column layout and the order draft.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lists/columnlayout.h"
#include "lists/reportlist.h"
#include "lists/rowstore.h"
#include "order/feeinquiry.h"
#include "order/orderdraft.h"
#include "protocol/rowlist.h"
#include "protocol/services.h"

namespace {

const lists::ListTraits& Traits() {
    static const lists::ListTraits traits = [] {
        lists::ListTraits t;
        for (int i = 0; i < 5; ++i) t.columns.push_back({2, "", "c", 60, 1, 1, 0, 1});
        t.sortKinds = {lists::SortKind::Text, lists::SortKind::Integer, lists::SortKind::Decimal,
                       lists::SortKind::Text, lists::SortKind::Text};
        t.money = {false, true, false, false, false};
        t.emphasised.assign(5, false);
        t.filterColumns = {0, 3};
        return t;
    }();
    return traits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // A row list into a list, sorted both ways on every column and filtered.
    lists::ReportList list(Traits());
    list.AppendRowList(text);
    // A history part: its row list taken straight into a store, as the history tab does.
    const protocol::HistoryPart part = protocol::SplitHistoryPart(text);
    std::string_view rows;
    if (const std::size_t count = lists::RowListCount(part.rowList, rows)) list.AppendRows(rows, count);
    for (int column = -1; column < 5; ++column)
        for (int direction : {0, 1}) {
            list.Rebuild(lists::SortState{column, direction});
            for (std::size_t r = 0; r < list.shownCount(); ++r)
                for (std::size_t c = 0; c < 5; ++c) list.DisplayText(r, c);
        }
    list.SetFilter(std::string(text.substr(0, 3)));
    list.Rebuild(lists::SortState{});

    // The fee reply.
    core::ServiceReply reply;
    reply.delivered = true;
    reply.status = 'S';
    reply.rows = protocol::ParseRowList(text);
    if (auto quote = order::ParseFeeReply(reply)) order::FeeMessage(*quote);

    // A saved column layout.
    if (auto layout = lists::DecodeLayout(text, 5)) {
        if (lists::EncodeLayout(*layout) != text) __builtin_trap();
    }

    // An order draft that reads back writes back to the same form.
    if (auto form = order::ParseDraft(std::string(text), "1000", "demo")) {
        auto again = order::ParseDraft(order::DraftText("1000", "demo", *form), "1000", "demo");
        if (!again || order::DraftText("1000", "demo", *again) != order::DraftText("1000", "demo", *form))
            __builtin_trap();
        // Whatever the file held, what the checks let through could be sent: no separator in any text.
        order::OrderForm fresh;
        fresh.reservationDate = "2026-01-01";
        const core::BasicData tables;
        order::CheckRestoredDraft(*form, fresh, tables);
        // Only the terminal pickup details (the last field) join their parts with 0x02.
        const auto fields = order::OrderRequestFields(*form, SessionRecord{}, tables);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string_view forbidden("\0\x01\x02", i + 1 == fields.size() ? 2 : 3);
            if (fields[i].find_first_of(forbidden) != std::string::npos) __builtin_trap();
        }
    }
    return 0;
}
