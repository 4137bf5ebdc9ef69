/*
 * Opens a libpq connection without blocking, polling its socket a tenth of a second at a time so
 * that a caller's stop function and a deadline read from the address can end the attempt. It then
 * runs statements through that connection. Every failure becomes a one-line Status from
 * storeFailure, naming the server as host:port/database. exec is send followed by collect, and
 * stream is send followed by row-by-row reading. stream stops early through the pg_cancel made at
 * construction, which the destructor frees under the same mutex that cancel() takes.
 */
#include "central/storeconnection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QDeadlineTimer>

#include "base/lingua.h"

namespace kvr {

namespace {

// The first line of a message of libpq, without the "connection to server at ... failed:" that
// it puts before the server's own words, nor the server's "FATAL:".
QString reasonOf(const char* message) {
    QString text = QString::fromUtf8(message).trimmed();
    text = text.section(u'\n', 0, 0).trimmed();
    // For "connection to server at \"db\", port 5432 failed: FATAL:  password authentication
    // failed for user \"u\"", the first " failed: " cuts the line after its 9 characters. The
    // "FATAL:" loop then leaves "password authentication failed for user \"u\"".
    const qsizetype failed = text.indexOf(QLatin1String(" failed: "));
    if (failed >= 0) text = text.mid(failed + 9).trimmed();
    for (const char* level : {"FATAL:", "ERROR:"})
        if (text.startsWith(QLatin1String(level)))
            text = text.mid(qsizetype(qstrlen(level))).trimmed();
    return text;
}

// The value of `keyword` in a connection text; empty when it has none.
QString optionOf(const QString& address, const char* keyword) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.toUtf8().constData(), &error);
    PQfreemem(error);
    QString value;
    // A text that does not parse gives null options, so the loop does not run and the value stays
    // empty.
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, keyword) == 0 && o->val) value = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return value;
}

QString serverOf(PGconn* conn) {
    const QString host = QString::fromUtf8(PQhost(conn));
    // An empty host shows as "localhost", as in "localhost:5432/kvr220".
    return (host.isEmpty() ? QStringLiteral("localhost") : host) + u':' +
           QString::fromUtf8(PQport(conn)) + u'/' + QString::fromUtf8(PQdb(conn));
}

// Why a connection could not be made, from what libpq knows of the attempt.
Status connectFailure(PGconn* conn) {
    const QString server = serverOf(conn);
    const char* message = PQerrorMessage(conn);
    const QString reason = reasonOf(message);
    // The checks go from the most specific to the least. Anything that is not a password problem
    // and carries no FATAL from the server is taken as a server that never answered.
    if (PQconnectionNeedsPassword(conn))
        return storeFailure(Code::Refused, server, L(u"manca la password (~/.pgpass o PGPASSWORD)"),
                            reason);
    // The server asked for a password and refused the one given (the server's words, which say
    // "authentication" in English; a server speaking another language is told as a refusal).
    if (PQconnectionUsedPassword(conn) && QByteArray(message).contains("authentication failed"))
        return storeFailure(Code::Refused, server, L(u"password rifiutata"), reason);
    // The server answered, and refused: an unknown database or user, no rule for this client.
    if (QByteArray(message).contains("FATAL:"))
        return storeFailure(Code::Protocol, server, L(u"collegamento rifiutato dal server"),
                            reason);
    return storeFailure(Code::Timeout, server, L(u"server non raggiungibile"), reason);
}

}  // namespace

std::optional<QString> checkStoreAddress(const QString& address) {
    if (address.trimmed().isEmpty()) return L(u"Manca l'indirizzo dell'archivio centrale.");
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.toUtf8().constData(), &error);
    // libpq's own message may quote the text, password and all: it is not repeated.
    PQfreemem(error);
    // libpq gives null options for a text it cannot parse.
    if (!options)
        return L(
            u"Indirizzo dell'archivio centrale non valido (esempio: postgresql://utente@server:5432/kvr220).");
    bool password = false;
    // Only a nonempty password is refused, so "password=" with no value passes.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) password = true;
    PQconninfoFree(options);
    if (password)
        return L(
            u"L'indirizzo dell'archivio centrale non deve contenere la password: metterla nel file ~/.pgpass (o PGPASSFILE) o nella variabile PGPASSWORD.");
    return std::nullopt;
}

Status storeFailure(Code code, const QString& server, const QString& what, const QString& reason) {
    QString line = L(u"Archivio centrale") + u' ' + server + QStringLiteral(": ") + what;
    if (!reason.isEmpty()) line += QStringLiteral(" (") + reason + u')';
    // The reason may hold libpq's multi-line text, so line breaks become spaces to keep the Status
    // on one line.
    line.replace(u'\n', u' ');
    line.replace(u'\r', u' ');
    return Status(code, line);
}

// ---------------------------------------------------------------------------------------------
// StoreRows

StoreRows::StoreRows(pg_result* result) : result_(result, PQclear) {}

// A default StoreRows holds no result and counts zero rows. isNull and bytes need a result to be
// held, with the row and column in range.
int StoreRows::count() const {
    return result_ ? PQntuples(result_.get()) : 0;
}

bool StoreRows::isNull(int row, int column) const {
    return PQgetisnull(result_.get(), row, column) != 0;
}

qint64 StoreRows::changed() const {
    // PQcmdTuples gives the count as text, and an empty text reads as 0.
    return result_ ? QByteArray(PQcmdTuples(result_.get())).toLongLong() : 0;
}

QByteArray StoreRows::bytes(int row, int column) const {
    // The length comes from PQgetlength rather than a terminating zero, so a value with zero bytes
    // inside it is kept whole.
    return QByteArray(PQgetvalue(result_.get(), row, column),
                      PQgetlength(result_.get(), row, column));
}

// ---------------------------------------------------------------------------------------------
// StoreConnection

StoreConnection::StoreConnection(pg_conn* conn, QString server)
    : conn_(conn), server_(std::move(server)), cancel_(PQgetCancel(conn)) {
    // The server's notices ("already exists, skipping") are no business of the program's output.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

StoreConnection::~StoreConnection() {
    {
        // cancel_ is freed and cleared under cancelLock_, so a cancel() on another thread either
        // finishes first or finds null and returns.
        std::lock_guard lock(cancelLock_);
        PQfreeCancel(cancel_);
        cancel_ = nullptr;
    }
    PQfinish(conn_);
}

std::unique_ptr<StoreConnection> StoreConnection::open(const QString& address, Status* status,
                                                       const std::function<bool()>& stop) {
    // A bad address is reported as Code::Protocol before any server is contacted.
    if (const std::optional<QString> bad = checkStoreAddress(address)) {
        *status = Status(Code::Protocol, *bad);
        return nullptr;
    }
    // The address comes last but for the encoding: what it says of the time allowed or the
    // program's name wins; the texts are always UTF-8.
    const QByteArray text = address.toUtf8();
    const QByteArray seconds = QByteArray::number(kConnectSeconds);
    const char* const keywords[] = {"connect_timeout", "fallback_application_name",
                                    "keepalives_idle", "dbname",
                                    "client_encoding", nullptr};
    const char* const values[] = {seconds.constData(), "kvr220", "30",
                                  text.constData(),    "UTF8",   nullptr};
    // The final 1 is expand_dbname: libpq parses the dbname value, which is the whole address, as
    // a connection text, and its settings override the earlier keywords.
    PGconn* conn = PQconnectStartParams(keywords, values, 1);
    if (!conn) {
        *status = Status(Code::Protocol, L(u"Archivio centrale") + QStringLiteral(": no memory"));
        return nullptr;
    }
    // libpq keeps the time allowed only while it waits itself: the wait here keeps it too, and
    // can be stopped.
    bool given = false;
    // A missing, unreadable or non-positive connect_timeout falls back to kConnectSeconds, so
    // "connect_timeout=0" still allows 10 seconds.
    int limit = optionOf(address, "connect_timeout").toInt(&given);
    if (!given || limit <= 0) limit = kConnectSeconds;
    const QDeadlineTimer deadline(qint64(limit) * 1000);
    // Before the first PQconnectPoll, libpq's start protocol is to wait as if it had asked to
    // write.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && polling != PGRES_POLLING_OK &&
           polling != PGRES_POLLING_FAILED) {
        pollfd fd{PQsocket(conn), short(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // The wait lasts at most 100 ms, and stop is asked after every wait, ready or not.
        const int ready = ::poll(&fd, 1, 100);
        if (stop && stop()) {
            *status = Status(Code::Cancelled);
            PQfinish(conn);
            return nullptr;
        }
        // The deadline is checked only after an idle wait. A ready socket, or a poll error, hands
        // over to PQconnectPoll, whose own failures end the loop.
        if (ready == 0 && !deadline.hasExpired()) continue;
        if (ready == 0) {
            *status = storeFailure(Code::Timeout, serverOf(conn), L(u"server non raggiungibile"),
                                   L(u"nessuna risposta entro %1 secondi").arg(limit));
            PQfinish(conn);
            return nullptr;
        }
        polling = PQconnectPoll(conn);
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        *status = connectFailure(conn);
        PQfinish(conn);
        return nullptr;
    }
    *status = Status::ok();
    // The server's name is worked out once here and kept for every later message.
    return std::unique_ptr<StoreConnection>(new StoreConnection(conn, serverOf(conn)));
}

bool StoreConnection::alive() const {
    return PQstatus(conn_) == CONNECTION_OK;
}

Status StoreConnection::connectionLost() const {
    return storeFailure(Code::Timeout, server_, L(u"collegamento perso"),
                        reasonOf(PQerrorMessage(conn_)));
}

Status StoreConnection::failureOf(pg_result* result) const {
    // A lost connection outranks the server's message and gives Code::Timeout. Otherwise the
    // result's primary message is used, or libpq's connection message when there is no result.
    if (!alive()) return connectionLost();
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return storeFailure(Code::Protocol, server_, L(u"errore del server"),
                        primary ? QString::fromUtf8(primary) : reasonOf(PQerrorMessage(conn_)));
}

Status StoreConnection::exec(const char* sql, const StoreParams& params, StoreRows* rows) {
    if (Status s = send(sql, params); !s) return s;
    return collect(rows);
}

Status StoreConnection::send(const char* sql, const StoreParams& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    // A null QByteArray becomes a null pointer, which libpq sends as SQL NULL. An empty but
    // non-null QByteArray is sent as an empty text.
    for (const QByteArray& p : params) values.push_back(p.isNull() ? nullptr : p.constData());
    // Types, lengths and formats are null, so every value goes as text for the server to read as
    // its parameter's type; result format 0 asks for text.
    if (!PQsendQueryParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr,
                           0))
        return failureOf(nullptr);
    return Status::ok();
}

Status StoreConnection::collect(StoreRows* rows) {
    Status s;
    bool any = false;
    // Every result must be read until PQgetResult gives null before the connection takes another
    // statement, so the loop drains them all even after a failure. Only the first failure is kept,
    // and rows holds the last successful result seen before any failure.
    while (PGresult* result = PQgetResult(conn_)) {
        any = true;
        const ExecStatusType done = PQresultStatus(result);
        if (done != PGRES_COMMAND_OK && done != PGRES_TUPLES_OK) {
            if (s) s = failureOf(result);
            PQclear(result);
        } else if (rows && s) {
            *rows = StoreRows(result);
        } else {
            PQclear(result);
        }
    }
    // No result at all means the statement never ran, which is counted as a failure.
    if (s && !any) s = failureOf(nullptr);
    return s;
}

Status StoreConnection::copyIn(const char* sql, const QByteArray& data) {
    PGresult* started = PQexec(conn_, sql);
    // Data can only be sent once the result is in COPY_IN state. A server error, or a statement
    // that is not a COPY, is returned as the failure.
    if (!started || PQresultStatus(started) != PGRES_COPY_IN) {
        const Status s = failureOf(started);
        PQclear(started);
        return s;
    }
    PQclear(started);
    constexpr qsizetype kChunk = 1 << 20;
    bool sent = true;
    // The data goes in 1 MiB chunks so that each length fits an int: 2.5 MiB goes as 1, 1 and 0.5
    // MiB. The loop stops at the first send that does not return 1.
    for (qsizetype at = 0; sent && at < data.size(); at += kChunk)
        sent = PQputCopyData(conn_, data.constData() + at,
                             int(std::min(kChunk, data.size() - at))) == 1;
    // A failed send still ends the copy, so that the connection can tell why.
    (void)PQputCopyEnd(conn_, sent ? nullptr : "send failed");
    Status s;
    while (PGresult* result = PQgetResult(conn_)) {
        if (s && PQresultStatus(result) != PGRES_COMMAND_OK) s = failureOf(result);
        PQclear(result);
    }
    // When the server reported nothing wrong but a chunk could not be sent, the connection is
    // taken as lost.
    if (s && !sent) s = connectionLost();
    return s;
}

Status StoreConnection::stream(const char* sql, const StoreParams& params,
                               const std::function<bool(const StoreRows&)>& row) {
    if (Status sent = send(sql, params); !sent) return sent;
    (void)PQsetSingleRowMode(conn_);
    Status s;
    bool stopped = false;
    while (PGresult* result = PQgetResult(conn_)) {
        const ExecStatusType st = PQresultStatus(result);
        if (st == PGRES_SINGLE_TUPLE) {
            if (!stopped && s) {
                // StoreRows takes the result and clears it when its last copy goes. Once row
                // returns false, the server is asked to stop, and the rows still arriving are
                // drained and cleared.
                stopped = !row(StoreRows(result));
                if (stopped) cancel();
            } else {
                PQclear(result);
            }
            continue;
        }
        // A statement cancelled because `row` had enough is no failure.
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && s && !stopped) s = failureOf(result);
        PQclear(result);
    }
    // The connection can be gone with no failure result seen; that case is reported as a lost
    // connection.
    if (s && !stopped && !alive()) s = connectionLost();
    return s;
}

void StoreConnection::cancel() {
    std::lock_guard lock(cancelLock_);
    // A cancel_ set to null by the destructor makes this return at once. The holding of
    // cancelLock_ keeps it from being freed during PQcancel, whose error text is dropped.
    if (!cancel_) return;
    char error[256];
    (void)PQcancel(cancel_, error, sizeof error);
}

}  // namespace kvr
