#pragma once
// One statement written by the program, prepared once and run row by row: a query read without
// holding its rows (a scan of a large file costs no memory), or an insert run once per row with
// new values. Values are UTF-8 texts, as every field of the program's tables is text.

#include <QByteArrayView>
#include <memory>

#include "base/status.h"
#include "db/database.h"

struct sqlite3_stmt;

namespace kvr {

class PreparedStatement {
  public:
    // Prepares `query` on `db` and binds its parameters. Nothing on a failure, which `status`
    // tells (naming the file).
    static std::unique_ptr<PreparedStatement> prepare(Database& db, const Query& query,
                                                      Status* status);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Moves to the next row: false at the end and on a failure (status() tells which).
    bool next();
    const Status& status() const { return status_; }

    int columnCount() const;
    // The text of a column of the current row, always followed by a zero byte (a C string);
    // valid until the next call of next().
    QByteArrayView text(int column) const;

    // Binds parameter `index` (from 1) to `value`, which the caller keeps alive until the
    // statement has run (run() or next()); binding does not copy it.
    void bind(int index, QByteArrayView value);
    // Runs the statement with the values bound (an insert), then makes it ready to run again.
    Status run();

  private:
    PreparedStatement(Database& db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Database& db_;
    sqlite3_stmt* stmt_;
    Status status_;
};

}  // namespace kvr
