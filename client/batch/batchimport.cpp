#include "batch/batchimport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "batch/csvsheet.h"
#include "core/servicereply.h"
#include "core/services.h"
#include "order/orderform.h"
#include "platform/cp949.h"
#include "protocol/rowlist.h"
#include "protocol/services.h"

namespace batch {

BatchImport::BatchImport(core::Services& services, const SessionRecord& session,
                         const core::BasicData& tables, QObject* parent)
    : QObject(parent), services_(services), session_(session), tables_(tables) {}

bool BatchImport::Open(const std::string& path, std::time_t now) {
    if (phase_ == Phase::Searching || phase_ == Phase::Sending) {
        error_ = "접수나 확인이 끝난 뒤에 다른 파일을 여세요.";
        return false;
    }
    SheetReading reading = ReadOrderSheet(path);
    if (!reading.sheet) {
        error_ = reading.error;
        return false;
    }
    ColumnMap columns = MapColumns(reading.sheet->headers);
    if (!columns.missing.empty()) {
        error_ = "필수 열 '" + columns.missing + "'이(가) 없어 이 파일을 읽을 수 없습니다.";
        return false;
    }
    error_.clear();
    path_ = path;
    sheet_ = std::move(*reading.sheet);
    columns_ = std::move(columns);
    const std::size_t count = sheet_.rows.size();
    log_ = std::make_shared<ResultLog>(LogPathOf(path));
    searches_.clear();
    searchesDone_ = 0;
    sendTotal_ = 0;
    clock_.start();

    // One search per distinct place text, however many rows name it. The searches start before the rows
    // are checked, which they do not depend on; only rows already sent need none.
    std::map<std::string, std::size_t> byText;
    std::vector<std::pair<RowState, std::string>> sticky(count, {RowState::Searching, {}});
    auto startSearches = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            if (sticky[i].first != RowState::Searching) continue;
            for (Column c : {Column::Origin, Column::Destination}) {
                const auto text = PlaceTextOf(CellOf(sheet_.rows[i].cells, columns_, c));
                if (!text || !order::LongEnoughToSearch(*text)) continue;
                if (byText.emplace(*text, searches_.size()).second) searches_.push_back({*text, {}});
            }
        }
        if (searches_.empty()) return;
        core::Services::BackgroundRun run;
        run.packetCode = protocol::packet::kPlaceSearch;
        run.requests.reserve(searches_.size());
        for (const Search& search : searches_) run.requests.push_back(order::PoiRequest(search.text));
        run.each = [this](std::size_t i, const core::ServiceReply& reply) { OnSearchAnswer(i, reply); };
        // A run that ended early (the connection could not be used at all) leaves the rest unfound.
        run.finished = [this] {
            if (phase_ == Phase::Searching) OnSearchFailed();
        };
        // One run on a thread of the connection: no search waits for the window between two others. Its
        // answers come through the event loop, after this function.
        services_.RunInBackground(std::move(run), this);
    };
    // A file never sent from, and no results file, holds no row that was sent: its searches need not wait
    // for the rows' keys.
    const bool maySendNone = columns_[Column::Result] < 0 && !std::filesystem::exists(log_->path());
    if (maySendNone) startSearches();
    std::vector<std::string> keys = RowKeys(sheet_.rows);
    // What was sent from this file before stays as it was; so does what an imported results file says.
    const auto logged = log_->Load();
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<std::string>& cells = sheet_.rows[i].cells;
        sticky[i] = {StickyStateOf(CellOf(cells, columns_, Column::Result)),
                     CellOf(cells, columns_, Column::Reason)};
        if (const auto it = logged.find(keys[i]);
            it != logged.end() && StickyStateOf(it->second.state) != RowState::Searching)
            sticky[i] = {StickyStateOf(it->second.state), it->second.text};
    }
    if (!maySendNone) startSearches();

    rows_.clear();
    rows_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        rows_.push_back(MakeRow(sheet_.rows[i], columns_, session_, tables_, now));
        rows_[i].key = std::move(keys[i]);
        if (sticky[i].first == RowState::Searching) continue;
        rows_[i].state = sticky[i].first;
        rows_[i].reason = sticky[i].second.empty() ? std::string("이미 보낸 주문입니다") : sticky[i].second;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // A row that can never go out as it is takes no place either.
        if (rows_[i].Settled() || !rows_[i].error.empty()) continue;
        const auto earlier = logged.find(rows_[i].key);
        for (bool origin : {true, false}) {
            RowPlace& place = origin ? rows_[i].origin : rows_[i].destination;
            if (place.state != PlaceState::Searching) continue;
            // The place the user chose for this very row before stays chosen.
            if (earlier != logged.end()) {
                const auto& chosen = origin ? earlier->second.origin : earlier->second.destination;
                if (chosen.size() == order::kPoiFields) {
                    order::PoiRecord record;
                    record.state = 0;
                    std::copy(chosen.begin(), chosen.end(), record.fields.begin());
                    batch::ChoosePlace(rows_[i], origin, record);
                    continue;
                }
            }
            const auto it = byText.find(place.text);
            if (it == byText.end())
                TakeSearchResult(rows_[i], origin, {});
            else
                searches_[it->second].rows.emplace_back(i, origin);
        }
    }
    SetPhase(searches_.empty() ? Phase::Checked : Phase::Searching);
    emit rowsChanged();
    EmitProgress();
    return true;
}

void BatchImport::SetPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged();
}

std::size_t BatchImport::Count(RowState state) const {
    std::size_t n = 0;
    for (const auto& row : rows_) n += row.state == state ? 1 : 0;
    return n;
}

std::size_t BatchImport::SendableCount() const {
    std::size_t n = 0;
    for (const auto& row : rows_) n += row.Sendable() ? 1 : 0;
    return n;
}

std::size_t BatchImport::ExcludedCount() const {
    std::size_t n = 0;
    for (const auto& row : rows_) n += row.excluded ? 1 : 0;
    return n;
}

void BatchImport::SetExcluded(std::size_t row, bool excluded) {
    if (row >= rows_.size() || rows_[row].excluded == excluded) return;
    rows_[row].excluded = excluded;
    emit rowsChanged();
}

void BatchImport::ChoosePlace(std::size_t row, bool origin, const order::PoiRecord& place) {
    if (row >= rows_.size() || rows_[row].Settled() || phase_ == Phase::Sending) return;
    batch::ChoosePlace(rows_[row], origin, place);
    // Kept for the next opening of the file; a choice that cannot be kept is only asked for again then.
    log_->AppendChoice(rows_[row].key, origin, {place.fields.begin(), place.fields.end()});
    emit rowsChanged();
}

void BatchImport::EmitProgress() {
    const bool sending = phase_ == Phase::Sending || (phase_ == Phase::Checked && sendTotal_ > 0);
    const int done = sending ? sent_ : static_cast<int>(searchesDone_);
    const int total = sending ? sendTotal_ : static_cast<int>(searches_.size());
    const double seconds = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    emit progress(done, total, seconds > 0 ? done / seconds : 0.0, sending);
}

void BatchImport::OnSearchAnswer(std::size_t index, const core::ServiceReply& reply) {
    if (phase_ != Phase::Searching || index >= searches_.size()) return;
    if (!reply.delivered) {
        OnSearchFailed();
        return;
    }
    ++searchesDone_;
    const Search& search = searches_[index];
    // Most searches name one place (or one named exactly so): only that one is taken out of the reply.
    const std::size_t found = reply.status == 'S' ? reply.rows.size() : 0;
    std::optional<std::size_t> only;
    if (found == 1) only = 0;
    for (std::size_t r = 0; found > 1 && r < found; ++r) {
        if (reply.rows.field(r, order::poi_field::kDisplayName) != search.text) continue;
        if (only) {
            only.reset();
            break;
        }
        only = r;
    }
    if (only) {
        order::PoiRecord place;
        place.state = 0;
        for (std::size_t f = 0; f < order::kPoiFields; ++f)
            place.fields[f] = std::string(reply.rows.field(*only, f));
        for (const auto& [row, origin] : search.rows) batch::ChoosePlace(rows_[row], origin, place);
    } else {
        const auto places = found ? PlacesOfRows(reply.rows) : std::vector<order::PoiRecord>{};
        for (const auto& [row, origin] : search.rows) TakeSearchResult(rows_[row], origin, places);
    }
    if (searchesDone_ == searches_.size()) SetPhase(Phase::Checked);
    EmitProgress();
    emit rowsChanged();
}

void BatchImport::OnSearchFailed() {
    // The server cannot be reached: every place still waiting stays unfound, with the reason.
    for (std::size_t s = searchesDone_; s < searches_.size(); ++s) {
        for (const auto& [row, origin] : searches_[s].rows) {
            TakeSearchResult(rows_[row], origin, {});
            rows_[row].reason = "지명을 조회하지 못했습니다 (서버와 통신하지 못했습니다). 파일을 다시 여세요";
        }
    }
    searchesDone_ = searches_.size();
    SetPhase(Phase::Checked);
    emit rowsChanged();
    EmitProgress();
}

bool BatchImport::StartSending() {
    if (phase_ != Phase::Checked) return false;
    toSend_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Sendable()) toSend_.push_back(i);
    if (toSend_.empty()) return false;
    shared_ = std::make_shared<SendShared>();
    shared_->log = log_;
    core::Services::BackgroundRun run;
    run.packetCode = protocol::packet::kOrder;
    for (std::size_t i : toSend_) {
        run.requests.push_back(order::OrderRequest(rows_[i].form, session_, tables_));
        shared_->rows.emplace_back(rows_[i].key, rows_[i].number);
    }
    // The line goes down before the order goes out: a crash in between leaves the row to be checked, never
    // to be sent again. A cancel is seen here, between two orders.
    run.before = [shared = shared_](std::size_t i) {
        if (shared->cancel) return false;
        if (shared->log->Append(shared->rows[i].first, ResultLog::kSendingMark,
                                std::to_string(shared->rows[i].second)))
            return true;
        shared->logFailed = true;
        return false;
    };
    run.each = [this](std::size_t i, const core::ServiceReply& reply) { OnOrderAnswer(i, reply); };
    run.finished = [this] { OnSendingFinished(); };
    sendTotal_ = static_cast<int>(toSend_.size());
    sent_ = 0;
    cancelling_ = false;
    stopReason_.clear();
    clock_.start();
    rows_[toSend_.front()].state = RowState::Sending;
    rows_[toSend_.front()].reason.clear();
    SetPhase(Phase::Sending);
    EmitProgress();
    emit rowsChanged();
    // Not through a channel: its worker would wait for more parts after an order number.
    services_.RunInBackground(std::move(run), this);
    return true;
}

void BatchImport::Cancel() {
    if (phase_ != Phase::Sending) return;
    cancelling_ = true;
    shared_->cancel = true;
}

BatchImport::~BatchImport() {
    // A run still going stops before its next order; the answer to the one under way is not waited for,
    // and its row reads as to be checked when the file is opened again.
    if (shared_) shared_->cancel = true;
}

void BatchImport::OnOrderAnswer(std::size_t index, const core::ServiceReply& reply) {
    if (phase_ != Phase::Sending || index >= toSend_.size()) return;
    BatchRow& row = rows_[toSend_[index]];
    if (!reply.delivered) {
        if (reply.errorNo == NET_ERR_ORDER_UNCONFIRMED) {
            row.state = RowState::Unconfirmed;
            row.reason = "보냈으나 응답을 받지 못했습니다. 접수이력에서 확인해 주십시오";
            log_->Append(row.key, StateText(row.state), row.reason);
            ++sent_;
            stopReason_ = QStringLiteral(
                "주문을 보냈으나 서버의 응답을 받지 못해 접수를 멈추었습니다.\n"
                "확인 필요인 주문은 다시 보내지 않습니다. 접수이력에서 확인해 주십시오.");
        } else {
            // Nothing of the order went out: it stays ready for the next 접수.
            log_->Append(row.key, ResultLog::kNotSentMark, "");
            row.state = RowState::Searching;
            Settle(row);
            stopReason_ = QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.");
        }
        EmitProgress();
        emit rowsChanged();
        return;
    }
    if (reply.status == 'S') {
        const std::string number = reply.rows.empty() ? std::string() : std::string(reply.rows.field(0, 0));
        row.state = RowState::Accepted;
        row.reason = number.empty() ? std::string() : "주문번호 " + platform::Cp949ToUtf8(number);
    } else {
        row.state = RowState::Refused;
        row.reason = core::RefusalReason(reply).toStdString();
        if (row.reason.empty()) row.reason = "접수하지 못했습니다";
    }
    log_->Append(row.key, StateText(row.state), row.reason);
    ++sent_;
    if (index + 1 < toSend_.size() && !cancelling_) {
        rows_[toSend_[index + 1]].state = RowState::Sending;
        rows_[toSend_[index + 1]].reason.clear();
    }
    EmitProgress();
    emit rowsChanged();
}

void BatchImport::OnSendingFinished() {
    // Rows the run did not reach go back to what they were.
    for (std::size_t i : toSend_) {
        if (rows_[i].state != RowState::Sending) continue;
        rows_[i].state = RowState::Searching;
        Settle(rows_[i]);
    }
    QString why = stopReason_;
    if (why.isEmpty() && shared_->logFailed)
        why = QStringLiteral("접수 기록 파일을 쓸 수 없어 보내지 않았습니다:\n%1")
                  .arg(QString::fromStdString(log_->path()));
    else if (why.isEmpty() && cancelling_ && sent_ < sendTotal_)
        why = QStringLiteral("취소했습니다. 보내지 않은 주문은 준비 상태로 남아 있습니다.");
    else if (why.isEmpty() && sent_ < sendTotal_)
        why = QStringLiteral("서버와 통신하지 못했습니다. 잠시 후 다시 시도해 주세요.");
    toSend_.clear();
    cancelling_ = false;
    SetPhase(Phase::Checked);
    EmitProgress();
    emit rowsChanged();
    if (!why.isEmpty()) emit stopped(why);
}

bool BatchImport::SaveResults(const std::string& path) const {
    std::vector<std::size_t> kept;
    std::vector<std::string> header;
    const int resultColumn = columns_[Column::Result];
    const int reasonColumn = columns_[Column::Reason];
    for (std::size_t c = 0; c < sheet_.headers.size(); ++c) {
        if (static_cast<int>(c) == resultColumn || static_cast<int>(c) == reasonColumn) continue;
        kept.push_back(c);
        header.push_back(sheet_.headers[c]);
    }
    header.push_back(HeaderName(Column::Result));
    header.push_back(HeaderName(Column::Reason));
    const SheetEncoding encoding = sheet_.encoding;
    std::string out = encoding == SheetEncoding::Utf8WithBom ? "\xEF\xBB\xBF" : "";
    out += Encode(CsvLine(header), encoding);
    for (const BatchRow& row : rows_) {
        std::vector<std::string> cells;
        for (std::size_t c : kept) cells.push_back(c < row.cells.size() ? row.cells[c] : std::string());
        cells.push_back(row.excluded && !row.Settled() ? "제외" : StateText(row.state));
        cells.push_back(row.reason);
        out += Encode(CsvLine(cells), encoding);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out;
    return static_cast<bool>(file.flush());
}

bool BatchImport::SaveTemplate(const std::string& path) {
    std::vector<std::string> header;
    for (std::size_t c = 0; c < kTemplateColumns; ++c) header.push_back(kHeaderNames[c]);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << Encode(CsvLine(header), SheetEncoding::Cp949);
    return static_cast<bool>(file.flush());
}

}  // namespace batch
