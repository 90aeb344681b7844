// One million history-shaped rows in our list core beside the usual Qt way of holding them
// (QStandardItemModel under a QSortFilterProxyModel), in one run: adding the parsed rows, a rebuild with
// a text sort, with a numeric sort and with a filter, the memory of the row store, and the real view
// opening and scrolling the million rows.
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lists/reportlist.h"
#include "lists/reportview.h"
#include "lists/rowstore.h"
#include "platform/cp949.h"

namespace {

// The same row count as the history benchmark, with its 18 fields per row.
constexpr int kRows = 1000000;
constexpr int kColumns = 18;
constexpr int kTextColumn = 5;      // 출발지
constexpr int kNumericColumn = 10;  // 탁송료

using Clock = std::chrono::steady_clock;

// Wall time in seconds since the given moment, on the steady clock.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs f the given number of times and keeps the fastest, so one slow run from outside noise does
// not count.
template <typename F>
double Best(int runs, F f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, Seconds(t0));
    }
    return best;
}

// The best time of f, each run after `before` (not timed).
template <typename B, typename F>
double BestAfter(int runs, B before, F f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        // before runs outside the timed span, so only f is measured.
        before();
        const auto t0 = Clock::now();
        f();
        best = std::min(best, Seconds(t0));
    }
    return best;
}

// Reads the resident set size in KiB from the status file; stol skips the spaces after "VmRSS:"
// and stops at " kB"; returns 0 if the line is absent.
long RssKib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Built once on first call and kept for the life of the process, so the list can hold on to it.
const lists::ListTraits& HistoryTraits() {
    static const lists::ListTraits traits = [] {
        lists::ListTraits t;
        const char* captions[kColumns] = {
            "접수일자",   "상태",         "결제",     "사용자",       "출발지회사명", "출발지",
            "출발지주소", "도착지회사명", "도착지",   "도착지주소",   "탁송료",       "현금",
            "카드",       "라이더번호",   "라이더명", "라이더휴대폰", "메모",         "예약시간"};
        // Every column gets the same settings; only the caption differs.
        for (const char* c : captions) t.columns.push_back({2, "", c, 80, 1, lists::kAlignCentre, 0, 1});
        t.sortKinds.assign(kColumns, lists::SortKind::Text);
        // The fee, cash and card columns sort as integers, every other column as text.
        for (int c : {10, 11, 12}) t.sortKinds[c] = lists::SortKind::Integer;
        t.emphasised.assign(kColumns, false);
        t.money.assign(kColumns, false);
        // The filter looks only at the 출발지 column.
        t.filterColumns = {kTextColumn};
        t.defaultSortColumn = 0;
        // Without a chosen sort, rows order by 접수일자, newest first.
        t.defaultAscending = false;
        return t;
    }();
    return traits;
}

// Rows as the server would send them: CP949 texts, amounts as digits.
std::vector<std::vector<std::string>> MakeRows() {
    // A fixed seed makes every run build the same rows.
    std::mt19937 engine(42);
    // Shifting off the top bit keeps each draw within a non-negative int, so the % expressions
    // below never see a negative value.
    auto rng = [&] { return static_cast<int>(engine() >> 1); };
    auto pick = [&](const std::vector<std::string>& pool) {
        return pool[static_cast<std::size_t>(rng()) % pool.size()];
    };
    auto cp = [](std::initializer_list<const char*> utf8) {
        std::vector<std::string> out;
        for (const char* s : utf8) out.push_back(platform::Cp949(s));
        return out;
    };
    const auto states = cp({"접수", "배차", "완료", "취소"});
    const auto payments = cp({"현금", "카드", "신용", "착불"});
    const auto users = cp({"김민준", "이서연", "박지호", "최수아", "정도윤", "강하은", "조예준", "윤지유"});
    const auto companies =
        cp({"퀵상사", "역삼물류", "한빛상회", "서울디자인", "미래전자", "푸른약국", "대한인쇄"});
    const auto places =
        cp({"역삼동", "강남역", "삼성동", "선릉역", "교대역", "서초동", "논현동", "잠실역", "여의도동",
            "광화문", "종로3가", "을지로입구", "합정역", "홍대입구", "신촌역", "목동", "구로디지털단지"});
    const auto districts =
        cp({"강남구", "서초구", "송파구", "영등포구", "종로구", "중구", "마포구", "구로구"});
    const auto riders = cp({"홍길동", "임꺽정", "장보고", "이순신", "강감찬", "유관순"});
    const auto memos =
        cp({"", "", "오전 수령", "파손 주의", "경비실에 맡겨 주세요", "도착 전 전화 부탁드립니다"});
    const std::string city = platform::Cp949("서울특별시 ");
    std::vector<std::vector<std::string>> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        auto& r = rows[static_cast<std::size_t>(i)];
        char date[32];
        std::snprintf(date, sizeof date, "2026-%02d-%02d %02d:%02d:%02d", 1 + rng() % 12, 1 + rng() % 28,
                      rng() % 24, rng() % 60, rng() % 60);
        // The fee runs from 5000 to 44500 in steps of 500; a cash row repeats it under cash with 0
        // under card, any other row the reverse.
        const int fee = 5000 + rng() % 80 * 500;
        const bool cash = rng() % 2;
        r = {date,
             pick(states),
             pick(payments),
             pick(users),
             pick(companies),
             pick(places),
             city + pick(districts) + " " + pick(places) + " " + std::to_string(rng() % 900 + 1) + "-" +
                 std::to_string(rng() % 90 + 1),
             pick(companies),
             pick(places),
             city + pick(districts) + " " + pick(places) + " " + std::to_string(rng() % 900 + 1),
             std::to_string(fee),
             cash ? std::to_string(fee) : "0",
             cash ? "0" : std::to_string(fee),
             std::to_string(1000 + rng() % 9000),
             pick(riders),
             "010-" + std::to_string(1000 + rng() % 9000) + "-" + std::to_string(1000 + rng() % 9000),
             pick(memos),
             rng() % 5 ? "" : "2026-12-24 14:00"};
    }
    return rows;
}

// The row count and \x01, then each row with its fields joined by \x02 and ended by \x01; two rows
// of "a" and "b" give "2\x01a\x02b\x01a\x02b\x01".
std::string RowListText(const std::vector<std::vector<std::string>>& rows) {
    std::string text = std::to_string(rows.size()) + "\x01";
    for (const auto& r : rows) {
        for (std::size_t f = 0; f < r.size(); ++f) {
            if (f) text.push_back('\x02');
            text += r[f];
        }
        text.push_back('\x01');
    }
    return text;
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT met";
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    std::printf("building %d history rows...\n", kRows);
    const auto rows = MakeRows();
    // This text is both what the list parses and the measure the row store's memory is compared
    // against.
    const std::string reply = RowListText(rows);
    // The filter text is converted to CP949, the encoding the rows are stored in.
    const std::string filterText = platform::Cp949("역삼");

    // Ours.
    lists::ReportList list(HistoryTraits());
    // Each timed run clears the list first, so it always starts from empty.
    const double add = Best(3, [&] {
        list.Clear();
        list.AppendRowList(reply);
    });
    // Measured after the last add, with the list holding all 1,000,000 rows.
    const std::size_t storeBytes = list.store().MemoryBytes();
    // Each sort comes after a rebuild in another order: the list keeps the order it last worked out, and
    // a rebuild in that same order sorts nothing.
    const lists::SortState text{kTextColumn, 0}, numeric{kNumericColumn, 1}, byDefault{};
    // The inner lambda holds the sort state by value and the list by reference.
    auto rebuild = [&](const lists::SortState& sort) { return [&list, sort] { list.Rebuild(sort); }; };
    // The text sort is timed after a numeric rebuild, and the next two after a text rebuild, so
    // each timed rebuild has to sort.
    const double oursText = BestAfter(3, rebuild(numeric), rebuild(text));
    const double oursNumeric = BestAfter(3, rebuild(text), rebuild(numeric));
    const double oursDefault = BestAfter(3, rebuild(text), rebuild(byDefault));
    // A filter typed over the list as it is sorted.
    list.Rebuild(numeric);
    list.SetFilter(filterText);
    // The list already stands in this numeric order, and a rebuild in the same order sorts
    // nothing, so the time is that of filtering.
    const double oursFilter = Best(3, [&] { list.Rebuild(lists::SortState{kNumericColumn, 1}); });
    const std::size_t filtered = list.shownCount();
    // The filter is cleared so the view below shows every row.
    list.SetFilter({});

    // The real view: fixed row height, so opening and scrolling a million rows measures nothing per row.
    double viewOpen = 0, viewScroll = 0;
    {
        lists::SortState sort;
        lists::ReportView view(list, sort);
        view.resize(840, 400);
        // Opening covers the view's rebuild, showing it and the first round of events.
        auto t0 = Clock::now();
        view.Rebuild();
        view.show();
        QApplication::processEvents();
        viewOpen = Seconds(t0);
        t0 = Clock::now();
        for (int step = 0; step < 20; ++step) {
            // Twenty equal steps from the top to the bottom: step times maximum over 19 gives 0 at
            // step 0 and the maximum at step 19.
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() * step / 19);
            // repaint paints at once rather than scheduling a paint, so each step's drawing falls
            // inside the timed span.
            view.viewport()->repaint();
        }
        // The average time of one step.
        viewScroll = Seconds(t0) / 20;
    }

    // The baseline: the same rows as QStandardItems under a sorting and filtering proxy.
    std::printf("building the QStandardItemModel baseline...\n");
    // The change in resident size around building the model is taken as the model's memory;
    // anything else allocated meanwhile counts too.
    const long rssBefore = RssKib();
    auto t0 = Clock::now();
    // Each cell is turned from CP949 into a QString, so the baseline holds UTF-16 text rather than
    // the reply's bytes.
    QStandardItemModel items(kRows, kColumns);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const std::string& cell = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            auto* item = new QStandardItem(QString::fromStdString(platform::Cp949ToUtf8(cell)));
            // The three amount columns also carry the number as an int under Qt::UserRole + 1 for
            // the numeric sort.
            if (c >= 10 && c <= 12) item->setData(std::atoi(cell.c_str()), Qt::UserRole + 1);
            items.setItem(r, c, item);
        }
    const double baseAdd = Seconds(t0);
    const long baseKib = RssKib() - rssBefore;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&items);
    // With dynamic sorting and filtering off, the proxy sorts and filters only when asked below,
    // so each timing covers exactly one call.
    proxy.setDynamicSortFilter(false);
    proxy.setSortRole(Qt::DisplayRole);
    t0 = Clock::now();
    proxy.sort(kTextColumn, Qt::DescendingOrder);
    const double baseText = Seconds(t0);
    // The numeric sort compares the stored ints instead of the display text.
    proxy.setSortRole(Qt::UserRole + 1);
    t0 = Clock::now();
    proxy.sort(kNumericColumn, Qt::AscendingOrder);
    const double baseNumeric = Seconds(t0);
    proxy.setFilterKeyColumn(kTextColumn);
    t0 = Clock::now();
    // The filter literal stays Unicode here, since the model holds decoded text.
    proxy.setFilterFixedString(QStringLiteral("역삼"));
    const double baseFilter = Seconds(t0);
    // The proxy's count after filtering is printed beside the list's, so the two results can be
    // checked against each other.
    const int baseFiltered = proxy.rowCount();

    std::printf("\n%d rows, reply text %.1f MB\n", kRows, reply.size() / 1e6);
    // The ratio is the baseline's add time over the list's; the verdict checks only the list's
    // time against 0.3 s.
    std::printf("add parsed rows: list %.3f s, QStandardItemModel %.1f s, %.0fx (target < 0.3 s): %s\n", add,
                baseAdd, baseAdd / add, Verdict(add < 0.3));
    std::printf(
        "text sort: list %.3f s, QSortFilterProxyModel %.2f s, %.1fx faster (target >= 20x and < 0.3 s): "
        "%s\n",
        oursText, baseText, baseText / oursText, Verdict(baseText / oursText >= 20 && oursText < 0.3));
    std::printf(
        "numeric sort: list %.3f s, QSortFilterProxyModel %.2f s, %.1fx faster (target < 0.1 s): %s\n",
        oursNumeric, baseNumeric, baseNumeric / oursNumeric, Verdict(oursNumeric < 0.1));
    std::printf("default order (접수일자 descending, 19-byte dates): list %.3f s\n", oursDefault);
    std::printf(
        "filter (%zu rows pass, baseline %d): list %.3f s, QSortFilterProxyModel %.2f s, %.1fx faster "
        "(target < 0.1 s): %s\n",
        filtered, baseFiltered, oursFilter, baseFilter, baseFilter / oursFilter, Verdict(oursFilter < 0.1));
    // The row store must stay within twice the reply text; a 150 MB reply allows up to 300 MB.
    std::printf(
        "row store memory: %.1f MB = %.2fx the reply text, QStandardItemModel %.1f MB (target <= 2x): %s\n",
        storeBytes / 1e6, double(storeBytes) / reply.size(), baseKib * 1024 / 1e6,
        Verdict(storeBytes <= 2 * reply.size()));
    std::printf("real view: open %.3f s, one scroll step %.4f s (fixed row height, no per-row measuring)\n",
                viewOpen, viewScroll);
    // Returns 0 whatever the verdicts; they are only printed.
    return 0;
}
