/*
 * Wraps one SQL statement for whichever engine the database runs. On SQLite it borrows a prepared
 * handle from the database, returns it on destruction and binds and steps through the C API. On
 * PostgreSQL, bindings collect as texts in params_ and the first Step runs the statement. A plain
 * statement executes the database's prepared form in one go. A streamed statement declares a
 * cursor named stream and fetches from it in batches, opening a read-only transaction when none is
 * open. Reset and the destructor drop the result, close a running cursor and roll back a
 * transaction the statement opened.
 */
#include "statement.h"

#include <charconv>
#include <cstdlib>

namespace server {

Statement::Statement(Database& db, std::string_view sql) : db_(db), sql_(sql) {
    // Only SQLite needs a handle up front; PostgreSQL gets its prepared name from the database
    // when the statement first steps.
    if (db_.engine() == Engine::Sqlite) stmt_ = db.TakeStatement(sql);
}

Statement::~Statement() {
    if (db_.engine() == Engine::Sqlite) {
        db_.GiveBack(sql_, stmt_);
        return;
    }
    // On PostgreSQL the destructor releases any result, cursor or own transaction still held.
    PgAbandon();
}

void Statement::PgParameter(int index, std::optional<std::string> value) {
    if (index < 1) throw DatabaseError("bind: no parameter " + std::to_string(index));
    // Grows the list on demand: binding index 3 first leaves parameters 1 and 2 as nullopt, which
    // are sent as NULL unless bound later.
    if (params_.size() < static_cast<std::size_t>(index)) params_.resize(static_cast<std::size_t>(index));
    params_[static_cast<std::size_t>(index) - 1] = std::move(value);
}

Statement& Statement::Bind(int index, std::string_view text) {
    if (db_.engine() == Engine::Postgres) {
        PgParameter(index, std::string(text));
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        db_.Fail("bind");
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (db_.engine() == Engine::Postgres) {
        PgParameter(index, std::to_string(value));
        return *this;
    }
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_.Fail("bind");
    return *this;
}

Statement& Statement::Bind(int index, double value) {
    if (db_.engine() == Engine::Postgres) {
        // The shortest text that reads back as the same double: the column holds exactly this value.
        char buf[32];
        char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
        PgParameter(index, std::string(buf, static_cast<std::size_t>(end - buf)));
        return *this;
    }
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) db_.Fail("bind");
    return *this;
}

Statement& Statement::Bind(int index, std::optional<std::int64_t> value) {
    // A present value binds as an ordinary integer; only an empty one binds NULL.
    if (value) return Bind(index, *value);
    if (db_.engine() == Engine::Postgres) {
        PgParameter(index, std::nullopt);
        return *this;
    }
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) db_.Fail("bind");
    return *this;
}

namespace {

// A streamed statement's rows come through a cursor, this many at a time: few enough to hold, many enough
// that the round trips cost little next to the rows.
constexpr int kStreamBatch = 2000;
constexpr const char* kStreamFetch = "FETCH 2000 FROM stream";

}  // namespace

void Statement::PgStart() {
    PGconn* conn = db_.Connected();
    std::vector<const char*> values;
    values.reserve(params_.size());
    // NULL parameters go to libpq as null pointers; the pointers stay valid while params_ is
    // unchanged.
    for (const auto& p : params_) values.push_back(p ? p->c_str() : nullptr);
    started_ = true;
    changes_ = 0;
    row_ = -1;
    if (!streamed_) {
        const std::string& name = db_.Prepared(sql_);
        result_ = PQexecPrepared(conn, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                 nullptr, 0);
        const auto status = PQresultStatus(result_);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw DatabaseError("step: " + db_.ErrorText(result_) + " in: " + sql_.substr(0, 80));
        const char* tuples = PQcmdTuples(result_);
        // PQcmdTuples gives an empty string for commands that report no row count; such a
        // statement counts zero changes.
        changes_ = *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
        return;
    }
    // A cursor lives in a transaction: one of its own unless the caller has one open.
    if (!db_.InTransaction()) {
        db_.Exec("BEGIN READ ONLY");
        ownTransaction_ = true;
    }
    const std::string declare = "DECLARE stream NO SCROLL CURSOR FOR " + PostgresParameters(sql_);
    PGresult* declared = PQexecParams(conn, declare.c_str(), static_cast<int>(values.size()), nullptr,
                                      values.data(), nullptr, nullptr, 0);
    const bool ok = PQresultStatus(declared) == PGRES_COMMAND_OK;
    // The error text is copied before PQclear frees the result it comes from.
    const std::string error = ok ? std::string() : db_.ErrorText(declared);
    PQclear(declared);
    if (!ok) throw DatabaseError("declare: " + error + " in: " + sql_.substr(0, 80));
    // running_ tells Step that more batches may follow and tells PgAbandon that a cursor is open.
    running_ = true;
    PgFetch();
}

void Statement::PgFetch() {
    PQclear(result_);
    row_ = -1;
    result_ = PQexec(db_.connection(), kStreamFetch);
    if (PQresultStatus(result_) != PGRES_TUPLES_OK)
        throw DatabaseError("fetch: " + db_.ErrorText(result_) + " in: " + sql_.substr(0, 80));
}

void Statement::PgFinish() {
    running_ = false;
    // Closes the cursor, then commits the read-only transaction only when this statement began it.
    db_.Exec("CLOSE stream");
    if (ownTransaction_) {
        ownTransaction_ = false;
        db_.Exec("COMMIT");
    }
}

void Statement::PgAbandon() noexcept {
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    started_ = false;
    PGconn* conn = db_.connection();
    const bool alive = conn && PQstatus(conn) == CONNECTION_OK;
    // Rows nobody reads any more: the cursor goes, and with it what the server had yet to send.
    if (running_ && alive && !ownTransaction_) PQclear(PQexec(conn, "CLOSE stream"));
    running_ = false;
    if (ownTransaction_) {
        ownTransaction_ = false;
        db_.Rollback();
    }
}

bool Statement::Step() {
    if (db_.engine() == Engine::Sqlite) {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        db_.Fail("step");
    }
    if (!started_) PgStart();
    // row_ starts at -1, so the first Step lands on row 0 of the batch at hand.
    if (result_ && ++row_ < PQntuples(result_)) return true;
    if (!running_) return false;
    // A full batch may have more behind it, and a short one means the cursor is drained. Example:
    // 4500 rows come as 2000, 2000 and 500, and the 500 ends it without another FETCH. 4000 rows
    // need a last FETCH that returns none.
    if (PQntuples(result_) == kStreamBatch) {
        PgFetch();
        if (++row_ < PQntuples(result_)) return true;
    }
    PgFinish();
    return false;
}

std::int64_t Statement::Run() {
    while (Step()) {
    }
    // SQLite's count belongs to the connection, so it is read before Reset; PostgreSQL's comes
    // from the command tag kept in changes_.
    const std::int64_t changed = db_.engine() == Engine::Sqlite ? sqlite3_changes64(db_.handle()) : changes_;
    Reset();
    return changed;
}

void Statement::Reset() {
    next_ = 0;
    if (db_.engine() == Engine::Postgres) {
        PgAbandon();
        // Bindings go with the reset, as sqlite3_clear_bindings does on SQLite, so the next run
        // starts from none and Next starts again at 1.
        params_.clear();
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string Statement::Text(int column) const {
    return std::string(TextView(column));
}

std::string_view Statement::TextView(int column) const {
    if (db_.engine() == Engine::Postgres) {
        // A NULL value, no current row or no result reads as an empty view; a view points into
        // result_ and lasts only until the next fetch or reset.
        if (!result_ || row_ < 0 || PQgetisnull(result_, row_, column)) return {};
        return {PQgetvalue(result_, row_, column),
                static_cast<std::size_t>(PQgetlength(result_, row_, column))};
    }
    // The column's value read as bytes: a text is UTF-8 as the database holds it, and is not copied
    // to give it a terminating NUL (a string_view has its length). The connection is one thread's.
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
    // Reading the value as a blob skips the conversion to NUL-terminated text; a NULL or
    // zero-length value gives a null pointer and so an empty view.
    const void* p = sqlite3_value_blob(value);
    if (!p) return {};
    return {static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

std::int64_t Statement::Int(int column) const {
    if (db_.engine() == Engine::Postgres) {
        std::string_view v = TextView(column);
        std::int64_t n = 0;
        // Text that does not parse, NULL included, leaves n at 0.
        std::from_chars(v.data(), v.data() + v.size(), n);
        return n;
    }
    return sqlite3_column_int64(stmt_, column);
}

double Statement::Real(int column) const {
    if (db_.engine() == Engine::Postgres) {
        // A NUL ends every value libpq hands out.
        return result_ && row_ >= 0 && !PQgetisnull(result_, row_, column)
                   ? std::strtod(PQgetvalue(result_, row_, column), nullptr)
                   : 0.0;
    }
    return sqlite3_column_double(stmt_, column);
}

}  // namespace server
