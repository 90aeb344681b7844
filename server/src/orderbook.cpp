/*
 * Stores and reads orders through the shared Database: Insert writes one accepted order, the Mark
 * methods and AdvanceDispatch move orders forward through states 0, 1 and 2, and History streams a
 * customer's rows as text views. History formats its rows with LocalTimeText and StateName. A
 * process first calls TakeDispatchLead and runs AdvanceDispatch only when it returned true.
 * ReservationTime turns the order form's reservation text into the seconds that Insert stores as
 * reserved_at.
 */
#include "orderbook.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "statement.h"
#include "transaction.h"

namespace server {

std::string FormatLocalTime(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Rejects anything but exactly sixteen characters with digits and separators in place, then lets
// mktime pick daylight saving itself (tm_isdst -1).
std::optional<std::int64_t> ReservationTime(std::string_view text) {
    // Digits where the pattern has 'd', the pattern's own character everywhere else.
    constexpr std::string_view kPattern = "dddd-dd-dd dd:dd";
    if (text.size() != kPattern.size()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return std::nullopt;
    }
    auto number = [text](std::size_t at, std::size_t length) {
        int n = 0;
        for (std::size_t i = at; i < at + length; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    std::tm tm{};
    tm.tm_year = number(0, 4) - 1900;
    tm.tm_mon = number(5, 2) - 1;
    tm.tm_mday = number(8, 2);
    tm.tm_hour = number(11, 2);
    tm.tm_min = number(14, 2);
    tm.tm_isdst = -1;
    const std::tm asked = tm;
    const std::time_t at = std::mktime(&tm);
    // mktime rolls a 31 June or a 24:00 over into the next day: such a text names no time.
    if (at == static_cast<std::time_t>(-1) || tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon ||
        tm.tm_mday != asked.tm_mday || asked.tm_hour > 23 || asked.tm_min > 59)
        return std::nullopt;
    return static_cast<std::int64_t>(at);
}

std::string_view LocalTimeText::Format(std::int64_t seconds) {
    // Rows come in time order, many of a day: the date is worked out once a day, the time of day by
    // arithmetic (local time runs on from midnight as long as the day has no clock change).
    if (seconds < dayStart_ || seconds >= dayStart_ + 86400) {
        std::time_t t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        localtime_r(&t, &tm);
        // Subtracting the elapsed part of the day gives local midnight in seconds, e.g. 10:15:30
        // is 36930 seconds after it.
        dayStart_ = seconds - (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
        // Writes the 11 characters of the date and its space; the time of day is written over the
        // terminating NUL at index 11 below.
        std::strftime(text_, sizeof text_, "%Y-%m-%d ", &tm);
        std::tm next = tm;
        next.tm_mday += 1;
        next.tm_hour = next.tm_min = next.tm_sec = 0;
        next.tm_isdst = -1;
        // A day that is not 24 hours long (a clock change) is formatted the slow way throughout.
        if (std::mktime(&next) - dayStart_ != 86400) {
            dayStart_ = kNoDay;
            std::strftime(text_, sizeof text_, "%Y-%m-%d %H:%M:%S", &tm);
            return text_;
        }
    }
    // Worked example: s = 3725 gives 1, 2 and 5, so indexes 11 to 18 become "01:02:05" and the
    // view covers all 19 characters.
    const std::int64_t s = seconds - dayStart_;
    const int parts[3] = {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                          static_cast<int>(s % 60)};
    for (int k = 0; k < 3; ++k) {
        text_[11 + 3 * k] = static_cast<char>('0' + parts[k] / 10);
        text_[12 + 3 * k] = static_cast<char>('0' + parts[k] % 10);
        if (k < 2) text_[13 + 3 * k] = ':';
    }
    return std::string_view(text_, 19);
}

// Maps a state to its text in the history; a value outside the enum gives an empty string.
const char* StateName(OrderState state) {
    switch (state) {
        case OrderState::Accepted:
            return "접수";
        case OrderState::Dispatched:
            return "배차";
        case OrderState::Completed:
            return "완료";
    }
    return "";
}

std::int64_t OrderBook::Insert(const NewOrder& o) {
    // On SQLite the transaction takes the write lock before the insert; PostgreSQL commits the lone
    // statement by itself, durably, without two more round trips.
    std::optional<Transaction> tx;
    if (db_.engine() == Engine::Sqlite) tx.emplace(db_);
    // The state is written as 0 (Accepted), and the bound values must follow the column list's
    // order: 3 ids and times, 4 orderer texts, 11 per place, 15 order texts, 3 amounts, 4
    // addresses and companies, then reserved_at, 52 in all.
    Statement st(
        db_,
        "INSERT INTO orders (customer_id, user_id, accepted_at, state, orderer, dept, phone, mobile, "
        "o_code, o_area1, o_area2, o_area3, o_display, o_x, o_y, o_phone, o_name, o_dept, o_extra, "
        "d_code, d_area1, d_area2, d_area3, d_display, d_x, d_y, d_phone, d_name, d_dept, d_extra, "
        "kind, route_code, vehicle_code, cargo2_code, cargo1_code, goods_code, payment_code, "
        "payment_name, message, goods_name, remarks, reservation, extra1, extra2, terminal_pickup, "
        "fee, cash, card, o_address, d_address, o_company, d_company, reserved_at) VALUES (?, ?, ?, 0, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING order_no");
    st.Next(o.customerId).Next(o.userId).Next(o.acceptedAt);
    for (const std::string* v : {&o.orderer, &o.dept, &o.phone, &o.mobile}) st.Next(*v);
    for (const OrderPlace* p : {&o.origin, &o.destination})
        for (const std::string* v : {&p->code, &p->area1, &p->area2, &p->area3, &p->display, &p->x, &p->y,
                                     &p->phone, &p->name, &p->dept, &p->extra})
            st.Next(*v);
    for (const std::string* v :
         {&o.kind, &o.route, &o.vehicle, &o.cargo2, &o.cargo1, &o.goods, &o.payment, &o.paymentName,
          &o.message, &o.goodsName, &o.remarks, &o.reservation, &o.extra1, &o.extra2, &o.terminalPickup})
        st.Next(*v);
    st.Next(o.fee).Next(o.cash).Next(o.card);
    st.Next(o.origin.address).Next(o.destination.address).Next(o.origin.company).Next(o.destination.company);
    st.Next(o.reservedAt);
    // The number comes from the table's sequence, which no two connections of any process share a value of.
    std::int64_t orderNo = 0;
    while (st.Step()) orderNo = st.Int(0);
    if (tx) tx->Commit();
    return orderNo;
}

void OrderBook::MarkDispatched(std::int64_t orderNo, std::int64_t when, const Rider& rider) {
    // The state = 0 condition makes this a no-op for an order already dispatched or completed, so
    // a state only moves forward.
    Statement st(
        db_,
        "UPDATE orders SET state = 1, dispatched_at = ?, rider_no = ?, rider_name = ?, rider_phone = ? "
        "WHERE order_no = ? AND state = 0");
    st.Bind(1, when).Bind(2, rider.number).Bind(3, rider.name).Bind(4, rider.phone).Bind(5, orderNo).Run();
}

void OrderBook::MarkCompleted(std::int64_t orderNo, std::int64_t when) {
    // Only a dispatched order (state 1) completes; an accepted or completed one is left as it is.
    Statement st(db_, "UPDATE orders SET state = 2, completed_at = ? WHERE order_no = ? AND state = 1");
    st.Bind(1, when).Bind(2, orderNo).Run();
}

void OrderBook::History(std::int64_t customerId, std::int64_t from, std::int64_t to,
                        const std::function<bool(const HistoryView&)>& row) {
    Statement st(
        db_,
        "SELECT accepted_at, state, payment_name, orderer, o_company, o_display, o_area3, o_address, "
        "d_company, d_display, d_area3, d_address, fee, cash, card, rider_no, rider_name, rider_phone, "
        "message, reservation FROM orders WHERE customer_id = ? AND accepted_at BETWEEN ? AND ? "
        "ORDER BY accepted_at DESC, order_no DESC");
    st.Streamed().Bind(1, customerId).Bind(2, from).Bind(3, to);
    // The texts point into the statement's own column buffers; only the computed ones need room.
    HistoryView r;
    LocalTimeText accepted;
    char amounts[3][24];
    // A place shows its display name, or its area3 when the display name is empty.
    auto place = [&](int display, int area3) {
        std::string_view d = st.TextView(display);
        return d.empty() ? st.TextView(area3) : d;
    };
    while (st.Step()) {
        r[0] = accepted.Format(st.Int(0));
        r[1] = StateName(static_cast<OrderState>(st.Int(1)));
        r[2] = st.TextView(2);
        r[3] = st.TextView(3);
        r[4] = st.TextView(4);
        r[5] = place(5, 6);
        r[6] = st.TextView(7);
        r[7] = st.TextView(8);
        r[8] = place(9, 10);
        r[9] = st.TextView(11);
        for (int k = 0; k < 3; ++k) {
            // Amounts need room of their own because they are computed; 24 bytes hold any 64-bit
            // integer.
            const char* end = std::to_chars(amounts[k], amounts[k] + sizeof amounts[k], st.Int(12 + k)).ptr;
            r[static_cast<std::size_t>(10 + k)] =
                std::string_view(amounts[k], static_cast<std::size_t>(end - amounts[k]));
        }
        // Columns 15 to 19 land in slots 13 to 17, two lower because the two place lookups each
        // read two columns into one slot.
        for (int c = 15; c <= 19; ++c) r[static_cast<std::size_t>(c - 2)] = st.TextView(c);
        // A false from the callback stops the row loop early.
        if (!row(r)) break;
    }
}

bool OrderBook::TakeDispatchLead() {
    if (db_.engine() == Engine::Sqlite) return true;
    // A session-level lock: it stays with this connection until the connection ends, which a killed
    // process or a lost network ends too, and the next process that asks gets it.
    Statement st(db_, "SELECT pg_try_advisory_lock(?)");
    st.Bind(1, kDispatchLockKey);
    bool taken = false;
    while (st.Step()) taken = st.TextView(0) == "t";
    return taken;
}

int OrderBook::AdvanceDispatch(std::int64_t now, std::int64_t stepSeconds) {
    // Worked example: now 1000 and step 60 give due 940; an order accepted at 930 gets a rider,
    // one accepted at 950 waits, and so does one with reserved_at 945.
    std::int64_t due = now - stepSeconds;
    // Reading riders, completing and dispatching all happen in one transaction, so either every
    // change of this step is committed or none is.
    Transaction tx(db_);
    std::vector<Rider> riders;
    {
        Statement st(db_, "SELECT rider_no, name, phone FROM riders ORDER BY rider_no");
        while (st.Step()) riders.push_back({st.Text(0), st.Text(1), st.Text(2)});
    }
    int changed = 0;
    {
        // Completion runs before dispatch, so an order dispatched in this call (dispatched_at =
        // now) cannot also complete in it, even when stepSeconds is 0.
        Statement done(
            db_, "UPDATE orders SET state = 2, completed_at = ?1 WHERE state = 1 AND dispatched_at <= ?2");
        changed += static_cast<int>(done.Bind(1, now).Bind(2, due).Run());
    }
    // Without riders, accepted orders wait for a later call; completion still runs.
    if (!riders.empty()) {
        std::vector<std::int64_t> waiting;
        {
            Statement st(db_,
                         "SELECT order_no FROM orders WHERE state = 0 AND accepted_at <= ?1 "
                         "AND (reserved_at IS NULL OR reserved_at <= ?1)");
            st.Bind(1, due);
            while (st.Step()) waiting.push_back(st.Int(0));
        }
        // The order numbers are all read before any update runs, so no update is made while the
        // select is still stepping over the same table.
        for (std::int64_t no : waiting) {
            // The rider is chosen by order number modulo the rider count over riders sorted by
            // number, e.g. 3 riders and order 10 give riders[1].
            MarkDispatched(no, now, riders[static_cast<std::size_t>(no) % riders.size()]);
            ++changed;
        }
    }
    tx.Commit();
    return changed;
}

OrderState OrderBook::StateOf(std::int64_t orderNo) {
    Statement st(db_, "SELECT state FROM orders WHERE order_no = ?");
    st.Bind(1, orderNo);
    // An unknown order number throws instead of returning a state.
    if (!st.Step()) throw DatabaseError("no order " + std::to_string(orderNo));
    return static_cast<OrderState>(st.Int(0));
}

std::int64_t OrderBook::CountOrders() {
    Statement st(db_, "SELECT count(*) FROM orders");
    return st.Step() ? st.Int(0) : 0;
}

}  // namespace server
