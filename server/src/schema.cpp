#include "schema.h"

#include <string>
#include <utility>
#include <vector>

#include "demodata.h"
#include "orderbook.h"
#include "statement.h"
#include "transaction.h"

namespace server {
namespace {

constexpr const char* kSchemaV1 = R"SQL(
CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  branch TEXT NOT NULL,
  customer_no TEXT NOT NULL,
  company TEXT NOT NULL,
  UNIQUE (branch, customer_no));
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  login_id TEXT NOT NULL UNIQUE,
  password TEXT NOT NULL,
  account_key TEXT NOT NULL UNIQUE,
  enabled INTEGER NOT NULL DEFAULT 1,
  company TEXT, dept TEXT, user_name TEXT, phone TEXT, ext TEXT, fax TEXT, mobile TEXT,
  payment_name TEXT, email TEXT,
  place_code TEXT, place_x TEXT, place_y TEXT, area1 TEXT, area2 TEXT, area3 TEXT, display TEXT,
  address TEXT, memo TEXT, bank_code TEXT, account_no TEXT, holder TEXT,
  sms_dispatch TEXT, sms_ad TEXT);
CREATE TABLE code_tables (
  service TEXT NOT NULL,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY (service, code));
CREATE TABLE places (
  poi_id INTEGER PRIMARY KEY,
  poi_type TEXT NOT NULL,
  code TEXT NOT NULL UNIQUE,
  area1 TEXT NOT NULL, area2 TEXT NOT NULL, area3 TEXT NOT NULL,
  display TEXT NOT NULL, detail TEXT NOT NULL, phone TEXT NOT NULL,
  lon REAL NOT NULL, lat REAL NOT NULL);
CREATE TABLE clients (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  company TEXT, name TEXT, dept TEXT, phone1 TEXT, phone2 TEXT, ext TEXT,
  place_code TEXT, area1 TEXT, area2 TEXT, area3 TEXT, display TEXT, detail TEXT,
  lon TEXT, lat TEXT, memo TEXT);
CREATE INDEX clients_by_customer ON clients (customer_id);
CREATE TABLE riders (
  rider_no TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  phone TEXT NOT NULL);
CREATE TABLE orders (
  order_no INTEGER PRIMARY KEY AUTOINCREMENT,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  accepted_at INTEGER NOT NULL,
  state INTEGER NOT NULL DEFAULT 0,
  dispatched_at INTEGER,
  completed_at INTEGER,
  rider_no TEXT, rider_name TEXT, rider_phone TEXT,
  orderer TEXT, dept TEXT, phone TEXT, mobile TEXT,
  o_code TEXT, o_area1 TEXT, o_area2 TEXT, o_area3 TEXT, o_display TEXT, o_x TEXT, o_y TEXT,
  o_phone TEXT, o_name TEXT, o_dept TEXT, o_extra TEXT,
  d_code TEXT, d_area1 TEXT, d_area2 TEXT, d_area3 TEXT, d_display TEXT, d_x TEXT, d_y TEXT,
  d_phone TEXT, d_name TEXT, d_dept TEXT, d_extra TEXT,
  kind TEXT, route_code TEXT, vehicle_code TEXT, cargo2_code TEXT, cargo1_code TEXT,
  goods_code TEXT, payment_code TEXT, payment_name TEXT,
  message TEXT, goods_name TEXT, remarks TEXT, reservation TEXT, extra1 TEXT, extra2 TEXT,
  terminal_pickup TEXT,
  fee INTEGER NOT NULL, cash INTEGER NOT NULL, card INTEGER NOT NULL,
  o_address TEXT, d_address TEXT, o_company TEXT);
CREATE INDEX orders_by_customer ON orders (customer_id, accepted_at);
CREATE INDEX orders_by_state ON orders (state, accepted_at);
)SQL";

// Version 2: an order keeps the time of its reservation, which the dispatcher waits for, and the company
// that the customer's client book gives its destination, which the history shows.
void MigrateToV2(Database& db) {
    db.Exec(
        "ALTER TABLE orders ADD COLUMN reserved_at INTEGER;"
        "ALTER TABLE orders ADD COLUMN d_company TEXT;");
    std::vector<std::pair<std::int64_t, std::int64_t>> reserved;
    {
        Statement st(db, "SELECT order_no, reservation FROM orders WHERE reservation <> ''");
        while (st.Step())
            if (auto at = ReservationTime(st.TextView(1))) reserved.emplace_back(st.Int(0), *at);
    }
    {
        Statement st(db, "UPDATE orders SET reserved_at = ? WHERE order_no = ?");
        for (auto [orderNo, at] : reserved) st.Bind(1, at).Bind(2, orderNo).Run();
    }
    // Older servers moved a reserved order on from its acceptance: one that got its rider before its
    // reservation time waits for that time again.
    db.Exec(
        "UPDATE orders SET state = 0, dispatched_at = NULL, completed_at = NULL, rider_no = NULL, "
        "rider_name = NULL, rider_phone = NULL WHERE reserved_at > dispatched_at");
    db.Exec(
        "UPDATE orders SET d_company = (SELECT c.company FROM clients c WHERE c.customer_id = "
        "orders.customer_id AND c.name = orders.d_name AND c.phone1 = orders.d_phone ORDER BY c.id LIMIT 1) "
        "WHERE d_name <> ''");
}

}  // namespace

void PrepareDatabase(Database& db, std::int64_t now) {
    int version = db.UserVersion();
    if (version > kSchemaVersion)
        throw DatabaseError("database schema " + std::to_string(version) + " is newer than this server (" +
                            std::to_string(kSchemaVersion) + ")");
    if (version == kSchemaVersion) return;
    // All steps in one transaction: a file is either at its old version or at the current one.
    Transaction tx(db);
    // Another server may have prepared the file while this one waited for the write lock.
    version = db.UserVersion();
    if (version == kSchemaVersion) return;
    const bool fresh = version == 0;
    if (fresh) db.Exec(kSchemaV1);
    if (version < 2) MigrateToV2(db);
    // Later schema versions add their steps here.
    if (fresh) SeedDemoData(db, now);
    db.SetUserVersion(kSchemaVersion);
    tx.Commit();
}

}  // namespace server
