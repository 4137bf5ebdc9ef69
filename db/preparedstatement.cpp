/*
 * Wraps one SQLite statement. prepare() compiles the query text, binds its parameters as UTF-8
 * texts and hands back an owned object. next() steps a query one row at a time and keeps how it
 * ended in status_. bind() and run() serve an insert: values are bound without copying, the
 * statement is stepped once and then reset for the next row. Failures become a Status through the
 * Database the statement refers to, so that Database must outlive it. The destructor finalizes the
 * handle.
 */
#include "db/preparedstatement.h"

#include <sqlcipher/sqlite3.h>

namespace kvr {

std::unique_ptr<PreparedStatement> PreparedStatement::prepare(Database& db, const Query& query,
                                                              Status* status) {
    const QByteArray sql = query.sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // The byte length is passed, so the text need not end in a zero byte. The tail argument is
    // null, so only the first statement in the text is compiled.
    int rc = sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A failed prepare normally leaves stmt null, and finalizing a null pointer does nothing.
        sqlite3_finalize(stmt);
        *status = db.failure(rc, query.sql);
        return nullptr;
    }
    // Owned before binding, so an early return on a bind failure finalizes the statement through
    // the destructor.
    std::unique_ptr<PreparedStatement> result(new PreparedStatement(db, stmt));
    for (int i = 0; i < query.params.size(); ++i) {
        const QByteArray v = query.params[i].toUtf8();
        // Parameters are numbered from 1, so params {"0001", "X"} fill ?1 and ?2. SQLITE_TRANSIENT
        // makes SQLite copy v, which dies at the end of each pass.
        rc = sqlite3_bind_text(stmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) {
            *status = db.failure(rc, query.sql);
            return nullptr;
        }
    }
    *status = Status::ok();
    return result;
}

PreparedStatement::~PreparedStatement() {
    sqlite3_finalize(stmt_);
}

bool PreparedStatement::next() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // SQLITE_DONE only means the rows ran out. Any other code becomes a failure naming the
    // statement's SQL.
    status_ =
        rc == SQLITE_DONE ? Status::ok() : db_.failure(rc, QString::fromUtf8(sqlite3_sql(stmt_)));
    return false;
}

int PreparedStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

QByteArrayView PreparedStatement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A NULL column gives a null pointer, returned as an empty view. The byte count is asked for
    // after the text, as SQLite expects.
    return p ? QByteArrayView(p, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

void PreparedStatement::bind(int index, QByteArrayView value) {
    // An empty text is still a text, never NULL: the program's fields are always text.
    static const char empty = 0;
    // An empty view may carry a null data pointer, which sqlite3_bind_text would store as SQL
    // NULL. The static byte gives it an address with length 0.
    sqlite3_bind_text(stmt_, index, value.isEmpty() ? &empty : value.data(), int(value.size()),
                      SQLITE_STATIC);
}

Status PreparedStatement::run() {
    const int rc = sqlite3_step(stmt_);
    Status s;
    // SQLITE_ROW is not a failure here, so s stays as it was constructed.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        s = db_.failure(rc, QString::fromUtf8(sqlite3_sql(stmt_)));
    // Reset runs after success and failure alike, so the next run() starts afresh. The bindings
    // stay in place until they are bound again.
    sqlite3_reset(stmt_);
    return s;
}

}  // namespace kvr
