/*
 * Narrows the history list to the rows holding the typed text and sums the cash and card of the
 * rows shown. Type keeps the text and restarts a single-shot timer whose timeout calls ApplyNow;
 * ApplyNow and Clear apply at once. ShownTotals reads each store row's two amounts once into a
 * cache and reuses it until the store's size changes or RowsReplaced empties it.
 */
#include "history/historyfilter.h"

#include "core/displaytext.h"
#include "lists/formatamount.h"

namespace history {

HistoryFilter::HistoryFilter(lists::ReportModel& model, lists::SortState& sort, QObject* parent)
    : QObject(parent), model_(model), sort_(sort) {
    // Single-shot and restarted by each Type, so it fires only after a pause of kPauseMs.
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, &HistoryFilter::ApplyNow);
}

void HistoryFilter::Type(const QString& text) {
    text_ = text;
    pause_.start();
}

void HistoryFilter::ApplyNow() {
    pause_.stop();
    std::string bytes = FilterBytes(text_);
    // Same bytes as the filter in place: no rebuild and no applied signal.
    if (bytes == model_.list().filter()) return;
    model_.list().SetFilter(std::move(bytes));
    model_.Rebuild(sort_);
    emit applied();
}

bool HistoryFilter::Clear() {
    // Read before clearing: true when text waits in the box or a filter is applied.
    const bool had = !text_.isEmpty() || Active();
    text_.clear();
    ApplyNow();
    return had;
}

Totals HistoryFilter::ShownTotals() {
    const lists::ReportList& list = model_.list();
    const lists::RowStore& store = list.store();
    // A matching size counts as current; rows replaced by as many others are caught only through
    // RowsReplaced.
    if (amounts_.size() != store.size()) {
        amounts_.resize(store.size());
        for (std::size_t r = 0; r < store.size(); ++r)
            amounts_[r] = {lists::CellInteger(store.Cell(r, history_field::kCash)),
                           lists::CellInteger(store.Cell(r, history_field::kCard))};
    }
    Totals t;
    for (std::size_t r = 0; r < list.shownCount(); ++r) {
        // StoreRow maps a shown position to its store row, which indexes the cache.
        const Amounts& a = amounts_[list.StoreRow(r)];
        if (a.cash != 0) ++t.cashCount, t.cashTotal += a.cash;
        if (a.card != 0) ++t.cardCount, t.cardTotal += a.card;
    }
    return t;
}

std::string FilterBytes(const QString& typed) {
    return core::ToCp949(typed.trimmed()).value_or(std::string(1, '\0'));
}

std::array<std::string, 6> FilteredCounterTexts(const Totals& shown, const Totals& whole) {
    const auto part = shown.CounterTexts();
    const auto all = whole.CounterTexts();
    std::array<std::string, 6> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Both end in their unit (" 건" or " 원"): the unit is said once, after the whole.
        const std::size_t unit = part[i].rfind(' ');
        out[i] = part[i].substr(0, unit) + " / " + all[i];
    }
    return out;
}

}  // namespace history
