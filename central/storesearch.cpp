/*
 * Runs the event search against the central store and writes the matches into a new local result
 * database. runStoreSearch checks the store's schema version and recreates the result file with
 * its Eventi table. It then builds one SELECT whose parameters are numbered in the order they are
 * appended: the dates and times, then the optional user, then the scope from scopeCondition. Its
 * rows are streamed one by one into a prepared insert inside a single local transaction. isoDate
 * turns the criteria's days into server dates, filterCondition adds the enabled/disabled tests on
 * the raw flags, and storeHasUser uses the same scope conditions to ask whether a user exists.
 */
#include "central/storesearch.h"

#include <QDate>

#include "base/fileops.h"
#include "central/storeconnection.h"
#include "central/storeschema.h"
#include "db/database.h"
#include "db/preparedstatement.h"
#include "events/searchresult.h"

namespace kvr {

namespace {

// A day of the criteria (DD/MM/YYYY, checked by DataValida) as the server reads a date. The
// local search compares days as YYYYMMDD texts, so a day past its month's end (31/02) falls
// between that month's last day and the next month's first: a range from it starts on the next
// month's first, a range to it ends on the month's last.
QByteArray isoDate(const QString& day, bool first) {
    // The day is read by position: DD at 0, MM at 3 and YYYY from 6.
    const int d = day.mid(0, 2).toInt(), m = day.mid(3, 2).toInt(), y = day.mid(6).toInt();
    QDate date(y, m, 1);
    // Example: 31/02/2024 gives 2024-03-01 with first and 2024-02-29 without it, while 15/02/2024
    // stays 2024-02-15.
    if (d <= date.daysInMonth())
        date = QDate(y, m, d);
    else
        date = first ? date.addMonths(1) : QDate(y, m, date.daysInMonth());
    return date.toString(Qt::ISODate).toLatin1();
}

// The conditions of the scope and their values, from parameter `next` on.
QByteArray scopeCondition(const StoreScope& scope, StoreParams& params) {
    QByteArray sql;
    if (!scope.site.isEmpty()) {
        params.push_back(scope.site.toUtf8());
        // Each placeholder takes the count after its push, so it names the value just added: with
        // the four search values already present, the site becomes $5 and the unit $6.
        sql += " AND u.site = $" + QByteArray::number(params.size());
    }
    if (!scope.unit.isEmpty()) {
        params.push_back(scope.unit.toUtf8());
        sql += " AND u.unit = $" + QByteArray::number(params.size());
    }
    return sql;
}

QByteArray filterCondition(const char* field, FiltroAbilitazione filter) {
    switch (filter) {
        case FiltroAbilitazione::SoloAbilitati:
            // The flags are "X", " " or empty, so enabled means anything but "X", which also keeps
            // rows whose flag is empty.
            return QByteArray(" AND e.") + field + " <> 'X'";
        case FiltroAbilitazione::SoloDisabilitati:
            return QByteArray(" AND e.") + field + " = 'X'";
        // Any other filter adds no condition, so enabled and disabled rows are both found.
        default:
            return {};
    }
}

// The local result's table with the site and the unit in front.
const QString kResultTable = QStringLiteral(
    "CREATE TABLE Eventi (Sito TEXT, Unita TEXT, NumUte TEXT, Cognome TEXT, Nome TEXT, "
    "AbUte TEXT, Canale TEXT, AbCh TEXT, Data TEXT, Ora TEXT, DataOrd TEXT)");

}  // namespace

Status storeHasUser(StoreConnection& store, const StoreScope& scope, const QString& numUte,
                    bool* known) {
    // The user number is $1, so the scope's values start at $2.
    StoreParams params{numUte.toUtf8()};
    const QByteArray sql =
        "SELECT 1 FROM kvr220_user r JOIN kvr220_unit u ON u.unit_id = r.unit_id"
        " WHERE r.user_number = $1" +
        scopeCondition(scope, params) + " LIMIT 1";
    StoreRows rows;
    if (Status s = store.exec(sql.constData(), params, &rows); !s) return s;
    *known = rows.count() > 0;
    return Status::ok();
}

SearchOutcome runStoreSearch(StoreConnection& store, const DbKey& key, const SearchCriteria& c,
                             const StoreScope& scope, const QString& resultFile,
                             const SearchCallbacks& callbacks) {
    SearchOutcome out;
    if (out.status = checkStoreSchema(store); !out.status) return out;
    // The old result is removed first so that Create starts from no file at all.
    if (out.status = removeFile(resultFile); !out.status) return out;
    if (out.status = Database::Create(resultFile, key, {kResultTable}); !out.status) return out;
    auto result = Database::OpenDatabase(resultFile, key, &out.status);
    if (!result) return out;
    // Made afresh for every search and deleted after it: nothing in it must outlive a crash.
    for (const char* pragma : {"PRAGMA synchronous=OFF", "PRAGMA journal_mode=MEMORY"})
        if (out.status = result->Execute({QString::fromLatin1(pragma)}); !out.status) return out;
    if (out.status = result->BeginTrans(); !out.status) return out;
    auto insert = PreparedStatement::prepare(
        *result,
        {QStringLiteral("INSERT INTO Eventi (Sito, Unita, NumUte, Cognome, Nome, AbUte, Canale, "
                        "AbCh, Data, Ora) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")},
        &out.status);
    if (!insert) return out;

    // $1 to $4 are the first day, the last day, the start time and the end time; the time window
    // applies to every day in the range, not only to its ends.
    StoreParams params{isoDate(c.dataOrig, true), isoDate(c.dataFine, false), c.oraIn.toUtf8(),
                       c.oraFine.toUtf8()};
    QByteArray sql =
        "SELECT u.site, u.unit, e.user_number, coalesce(r.surname, ''), coalesce(r.name, ''),"
        " e.user_flag, e.channel, e.channel_flag, to_char(e.day, 'DD/MM/YYYY'),"
        " to_char(e.time, 'HH24:MI:SS')"
        " FROM kvr220_event e JOIN kvr220_unit u ON u.unit_id = e.unit_id"
        " LEFT JOIN kvr220_user r ON r.unit_id = e.unit_id AND r.user_number = e.user_number"
        " WHERE e.day BETWEEN $1::date AND $2::date AND e.time BETWEEN $3::time AND $4::time";
    if (!c.numUte.isEmpty()) {
        params.push_back(c.numUte.toUtf8());
        sql += " AND e.user_number = $" + QByteArray::number(params.size());
    }
    sql += scopeCondition(scope, params);
    sql += filterCondition("user_flag", c.utenti) + filterCondition("channel_flag", c.canali);
    sql +=
        " ORDER BY e.day, e.time, u.site, u.unit, e.user_number, e.channel, e.user_flag,"
        " e.channel_flag";

    const auto cancelled = [&] { return callbacks.cancelled && callbacks.cancelled(); };
    // Holds an insert's failure, which the stream callback cannot return; the callback returns
    // false to stop the stream.
    Status written;
    out.status = store.stream(sql.constData(), params, [&](const StoreRows& row) {
        std::array<QByteArray, 10> fields;
        // The ten selected columns bind to the insert's ten placeholders in the same order;
        // DataOrd is left unset.
        for (int f = 0; f < 10; ++f) {
            fields[std::size_t(f)] = row.bytes(0, f);
            insert->bind(f + 1, fields[std::size_t(f)]);
        }
        if (written = insert->run(); !written) return false;
        ++out.rows;
        // Every 4096 rows, the day of the row just written is reported together with the running
        // count.
        if (callbacks.progress && out.rows % 4096 == 0)
            callbacks.progress({QString::fromUtf8(fields[8]), 0, 1, out.rows});
        if (cancelled()) {
            out.cancelled = true;
            return false;
        }
        return true;
    });
    // When the stream itself succeeded, a failed insert still becomes the outcome.
    if (out.status) out.status = written;
    insert.reset();
    // The transaction is committed even after a failure or a cancel, so the rows written so far
    // stay; a commit failure replaces the outcome only when nothing failed before it.
    if (Status committed = result->CommitTrans(); !committed && out.status) out.status = committed;
    return out;
}

}  // namespace kvr
