/*
 * Runs Store's queries against the shared database through Statement, one statement per call, with
 * rows copied into records before the statement ends. User lookups share one column list joined to
 * the customer, which ReadUser splits by index. Place queries share another that ReadPlace reads
 * in order. Where SQLite and PostgreSQL differ in casting or case-folding, the SQL text is chosen
 * by engine. The account update runs inside its own transaction.
 */
#include "store.h"

#include "statement.h"
#include "transaction.h"

namespace server {
namespace {

// ReadUser reads these columns by index, so their order is part of its contract; the trailing FROM
// clause and space let callers append a WHERE directly.
constexpr const char* kUserColumns =
    "u.id, u.customer_id, u.enabled, u.account_key, c.branch, c.customer_no, u.login_id, u.password, "
    "u.company, u.dept, u.user_name, u.phone, u.ext, u.fax, u.mobile, u.payment_name, u.email, "
    "u.place_code, u.place_x, u.place_y, u.area1, u.area2, u.area3, u.display, u.address, u.memo, "
    "u.bank_code, u.account_no, u.holder, u.sms_dispatch, u.sms_ad "
    "FROM users u JOIN customers c ON c.id = u.customer_id ";

UserRecord ReadUser(const Statement& st) {
    UserRecord u;
    u.id = st.Int(0);
    u.customerId = st.Int(1);
    u.enabled = st.Int(2) != 0;
    // fields[0] comes from column 3, the account key, followed by branch, customer number and
    // login ID, as Session expects; kSessionFields sets how many columns are copied.
    for (std::size_t i = 0; i < kSessionFields; ++i) u.session[i] = st.Text(static_cast<int>(i) + 3);
    return u;
}

Place ReadPlace(const Statement& st) {
    Place p;
    p.poiId = st.Int(0);
    p.type = st.Text(1);
    p.code = st.Text(2);
    p.area1 = st.Text(3);
    p.area2 = st.Text(4);
    p.area3 = st.Text(5);
    p.display = st.Text(6);
    p.detail = st.Text(7);
    p.phone = st.Text(8);
    p.lon = st.Real(9);
    p.lat = st.Real(10);
    return p;
}

constexpr const char* kPlaceColumns =
    "poi_id, poi_type, code, area1, area2, area3, display, detail, phone, lon, lat FROM places ";

// Wraps the text in % for a contains-match and escapes %, _ and backslash with the backslash the
// queries name as ESCAPE. Example: "5%_a" becomes "%5\%\_a%". An empty text gives "%%", which
// matches every non-NULL column.
std::string LikePattern(std::string_view text) {
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('%');
    return out;
}

}  // namespace

std::optional<UserRecord> Store::FindUser(std::string_view loginId) {
    Statement st(db_, std::string("SELECT ") + kUserColumns + "WHERE u.login_id = ?");
    st.Bind(1, loginId);
    // Only the first row is read; the schema makes login_id unique.
    if (!st.Step()) return std::nullopt;
    return ReadUser(st);
}

std::optional<UserRecord> Store::UserById(std::int64_t id) {
    Statement st(db_, std::string("SELECT ") + kUserColumns + "WHERE u.id = ?");
    st.Bind(1, id);
    if (!st.Step()) return std::nullopt;
    return ReadUser(st);
}

std::vector<std::array<std::string, 2>> Store::CodeTable(std::string_view service) {
    // SQLite reads a code's leading digits as its number (none: 0); PostgreSQL refuses to cast a text
    // that is not wholly a number, so there the digits are cut out first.
    Statement st(
        db_, db_.engine() == Engine::Sqlite
                 ? "SELECT code, name FROM code_tables WHERE service = ? ORDER BY CAST(code AS INTEGER), code"
                 : "SELECT code, name FROM code_tables WHERE service = ? "
                   "ORDER BY COALESCE(CAST(substring(code FROM '^[0-9]{1,18}') AS BIGINT), 0), code");
    // Example: codes "10", "9" and "A" come back as "A", "9", "10", since "A" has no digits and
    // sorts as 0; the code text itself breaks ties. On PostgreSQL at most 18 digits are cut, so
    // the cast fits a BIGINT.
    st.Bind(1, service);
    std::vector<std::array<std::string, 2>> rows;
    while (st.Step()) rows.push_back({st.Text(0), st.Text(1)});
    return rows;
}

std::optional<std::string> Store::CodeName(std::string_view service, std::string_view code) {
    Statement st(db_, "SELECT name FROM code_tables WHERE service = ? AND code = ?");
    st.Bind(1, service).Bind(2, code);
    if (!st.Step()) return std::nullopt;
    return st.Text(0);
}

std::optional<Place> Store::FindPlace(std::string_view code) {
    Statement st(db_, std::string("SELECT ") + kPlaceColumns + "WHERE code = ?");
    st.Bind(1, code);
    if (!st.Step()) return std::nullopt;
    return ReadPlace(st);
}

std::vector<Place> Store::SearchPlaces(std::string_view text, int limit) {
    // SQLite's LIKE ignores the case of ASCII letters; PostgreSQL's ILIKE does the same on our columns,
    // whose "C" collation knows the case of no other letter.
    const std::string like = db_.engine() == Engine::Sqlite ? " LIKE " : " ILIKE ";
    Statement st(
        db_, std::string("SELECT ") + kPlaceColumns + "WHERE area3" + like + "?1 ESCAPE '\\' OR display" +
                 like + "?1 ESCAPE '\\' OR detail" + like + "?1 ESCAPE '\\' OR area2" + like +
                 "?1 ESCAPE '\\' ORDER BY (display = ?2 OR detail = ?2) DESC, area2, area3, poi_id LIMIT ?3");
    // ?1 is the escaped pattern, shared by all four LIKE tests. ?2 is the raw text, so exact
    // matches on display or detail sort first (true sorts above false under DESC). ?3 is the row
    // limit.
    st.Bind(1, LikePattern(text)).Bind(2, text).Bind(3, limit);
    std::vector<Place> out;
    while (st.Step()) out.push_back(ReadPlace(st));
    return out;
}

std::vector<ClientRow> Store::Clients(std::int64_t customerId) {
    Statement st(db_,
                 "SELECT company, name, dept, phone1, phone2, ext, place_code, area1, area2, area3, display, "
                 "detail, lon, lat, memo FROM clients WHERE customer_id = ? ORDER BY company, name, id");
    st.Bind(1, customerId);
    std::vector<ClientRow> rows;
    while (st.Step()) {
        ClientRow r;
        // Index i is the i-th selected column, company first and memo last, all read as text, lon
        // and lat included.
        for (std::size_t i = 0; i < kClientFields; ++i) r[i] = st.Text(static_cast<int>(i));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string Store::ClientCompany(std::int64_t customerId, std::string_view name, std::string_view phone1) {
    // A nameless place is nobody's: it matches no entry, not even one that lacks a name too.
    if (name.empty()) return {};
    Statement st(db_,
                 "SELECT company FROM clients WHERE customer_id = ? AND name = ? AND phone1 = ? ORDER BY id "
                 "LIMIT 1");
    st.Bind(1, customerId).Bind(2, name).Bind(3, phone1);
    // Several entries with the same name and phone give the one with the lowest id; no match gives
    // an empty string.
    return st.Step() ? st.Text(0) : std::string();
}

std::string Store::CompanyOf(std::int64_t customerId) {
    Statement st(db_, "SELECT company FROM customers WHERE id = ?");
    st.Bind(1, customerId);
    // An unknown customer id yields an empty company.
    return st.Step() ? st.Text(0) : std::string();
}

void Store::UpdateAccount(std::int64_t userId, const AccountUpdate& a) {
    Transaction tx(db_);
    // An empty password keeps the stored one; every other field is overwritten, empty ones
    // included.
    Statement st(db_,
                 "UPDATE users SET password = CASE WHEN ?1 = '' THEN password ELSE ?1 END, company = ?2, "
                 "dept = ?3, user_name = ?4, phone = ?5, ext = ?6, fax = ?7, mobile = ?8, email = ?9, "
                 "place_code = ?10, place_x = ?11, place_y = ?12, area1 = ?13, area2 = ?14, area3 = ?15, "
                 "display = ?16, address = ?17, memo = ?18, bank_code = ?19, account_no = ?20, holder = ?21, "
                 "sms_dispatch = ?22, sms_ad = ?23 WHERE id = ?24");
    // The array order must match ?1 to ?23, because Next binds parameters 1, 2, 3 in turn; userId
    // then becomes ?24.
    const std::string* values[] = {
        &a.password, &a.company,   &a.dept,     &a.userName,  &a.phone,  &a.ext,         &a.fax,   &a.mobile,
        &a.email,    &a.placeCode, &a.placeX,   &a.placeY,    &a.area1,  &a.area2,       &a.area3, &a.display,
        &a.address,  &a.memo,      &a.bankCode, &a.accountNo, &a.holder, &a.smsDispatch, &a.smsAd};
    for (const std::string* v : values) st.Next(*v);
    st.Next(userId);
    // An unknown userId changes no row, and the count Run returns is not checked.
    st.Run();
    tx.Commit();
}

}  // namespace server
