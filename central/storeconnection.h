#pragma once
// The connection to the central store, a PostgreSQL server, through libpq's C interface.
//
// The store is named by a libpq connection text (a URI such as
// "postgresql://kvr220@db.example:5432/kvr220?sslmode=require", or "key=value" pairs) that must
// hold no password: the password comes only from libpq's own sources (the password file,
// ~/.pgpass or PGPASSFILE, and the PGPASSWORD variable), so that it never shows in a process
// list, a command's output or a log. Everything the program prints names the server as
// "host:port/database" and never repeats the connection text.
//
// Every value of a statement is bound (PQexecParams) or sent as COPY data in binary form; the
// SQL text is always the program's own.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/status.h"

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace kvr {

// Why a connection text cannot be used: nothing when it can. It must parse as libpq's and name
// no password. The message never repeats the text, which may hold a password.
std::optional<QString> checkStoreAddress(const QString& address);

// A failure of the store, in one line: the server ("host:port/db"), what happened and libpq's or
// the server's own reason.
Status storeFailure(Code code, const QString& server, const QString& what, const QString& reason);

// The rows of a statement's result, read as text.
class StoreRows {
  public:
    StoreRows() = default;
    explicit StoreRows(pg_result* result);
    int count() const;
    bool isNull(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    QString text(int row, int column) const { return QString::fromUtf8(bytes(row, column)); }
    // The number of rows the statement changed (an INSERT's).
    qint64 changed() const;

  private:
    std::shared_ptr<pg_result> result_;
};

// Values bound to $1, $2, ...: a null QByteArray is SQL NULL; every other value is text that the
// server reads as the parameter's type.
using StoreParams = std::vector<QByteArray>;

class StoreConnection {
  public:
    // How long a connection may take when the address does not say (connect_timeout).
    static constexpr int kConnectSeconds = 10;

    // Connects to the store at `address` (checked with checkStoreAddress first). `stop`, asked
    // every tenth of a second while the connection is made, gives up when it answers true.
    // Nothing, with the failure in `status`: Code::Refused for a password refused or missing,
    // Code::Timeout for a server that could not be reached, Code::Protocol for a server that
    // refused the connection for another reason (an unknown database, no rule for the client),
    // Code::Cancelled when stopped.
    static std::unique_ptr<StoreConnection> open(const QString& address, Status* status,
                                                 const std::function<bool()>& stop = {});
    ~StoreConnection();
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    // "host:port/database", for messages.
    const QString& server() const { return server_; }

    // Runs one statement with its values bound; its rows go to `rows` when given. A failure
    // names the server and gives the server's message: Code::Timeout when the connection was
    // lost, Code::Protocol otherwise.
    Status exec(const char* sql, const StoreParams& params = {}, StoreRows* rows = nullptr);

    // The same in two halves: send() hands the statement to the server and returns at once,
    // collect() waits for its end (before any other statement). The program does other work
    // while the server runs a long statement.
    Status send(const char* sql, const StoreParams& params = {});
    Status collect(StoreRows* rows = nullptr);

    // Runs `sql` (a COPY ... FROM STDIN) and sends `data` as its input.
    Status copyIn(const char* sql, const QByteArray& data);

    // Runs a query and hands its rows to `row` one at a time, as they arrive: a result of any
    // size is never held whole. `row` returns false to stop (the rest is dropped).
    Status stream(const char* sql, const StoreParams& params,
                  const std::function<bool(const StoreRows& rows)>& row);

    // Asks the server to stop the statement running now (from any thread); that statement then
    // fails. Also ends a connection being made.
    void cancel();

    // Whether the connection is still there (a failure may have lost it).
    bool alive() const;

  private:
    StoreConnection(pg_conn* conn, QString server);
    Status failureOf(pg_result* result) const;
    Status connectionLost() const;

    pg_conn* conn_;
    QString server_;
    std::mutex cancelLock_;
    pg_cancel* cancel_ = nullptr;
};

}  // namespace kvr
