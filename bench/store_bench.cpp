// Figures of the central store, on a PostgreSQL server of the benchmark's own (started as the
// tests start theirs, with PostgreSQL's own settings: every commit reaches the disk):
//  - the first sync of a year (365 day files of 2,000 events: 730,000 events), in rows per
//    second, beside psql's \copy of the same rows from a CSV file into the same table (goal: at
//    least half of \copy's rate);
//  - one user over the year across 10 units in the store (goal: under 100 ms), the server's
//    part alone and with the result file written, beside the local search of one unit's year;
//  - the capture with the store: from a line's CR to its row visible in PostgreSQL to another
//    connection (goal: 99th percentile under 50 ms on loopback);
//  - the store's size per event, for the sizing on paper in docs/administering.md.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include "base/lingua.h"
#include "base/workfiles.h"
#include "central/storeconnection.h"
#include "central/storeidentity.h"
#include "central/storeschema.h"
#include "central/storesearch.h"
#include "central/storesender.h"
#include "central/storesync.h"
#include "events/eventstore.h"
#include "events/livereader.h"
#include "events/userdirectory.h"
#include "lineport.h"
#include "figures.h"
#include "must.h"
#include "operations/avvio.h"
#include "support/pgserver.h"
#include "yearofevents.h"

using namespace kvr;
using namespace kvr::bench;

namespace {

constexpr int kUnits = 10;

std::unique_ptr<StoreConnection> connect(const test::PgServer& server) {
    Status s;
    auto store = StoreConnection::open(server.address(), &s);
    must(s);
    return store;
}

// The year's events as CSV rows of table kvr220_event for unit `unit`, every field quoted (an
// unquoted empty field is NULL to COPY), each event once (the fixture's random events repeat
// one now and then, which a sync skips and COPY would refuse). Returns the rows written.
qint64 writeCsv(const AppPaths& paths, const DbKey& key, int unit, const QString& target) {
    qint64 written = 0;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly)) must(Status(Code::File, target));
    for (int d = 0; d < kDays; ++d) {
        Status s;
        auto db = Database::OpenDatabase(paths.path(dayFilePath(DataTrattini(day(d)))), key, &s,
                                         OpenMode::ReadOnly);
        must(s);
        auto rows = PreparedStatement::prepare(
            *db, {QStringLiteral("SELECT Data, Ora, NumUte, AbUte, Canale, AbCh FROM Eventi")}, &s);
        must(s);
        QByteArray text;
        QSet<QByteArray> seen;
        while (rows->next()) {
            QByteArray identity;
            for (int c = 0; c < 6; ++c) identity += rows->text(c).toByteArray() + '\x1f';
            if (seen.contains(identity)) continue;
            seen.insert(identity);
            ++written;
            const QByteArray data = rows->text(0).toByteArray();
            text += QByteArray::number(unit) + ",\"" + data.mid(6, 4) + '-' + data.mid(3, 2) + '-' +
                    data.mid(0, 2) + "\"";
            for (int c = 1; c < 6; ++c) text += ",\"" + rows->text(c).toByteArray() + '"';
            text += '\n';
        }
        out.write(text);
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const AppPaths paths(dir.path());
    ProgramState stato;
    must(Avvio(paths, kItaliano, Lingua(), stato));
    const DbKey& key = stato.key();
    makeFixtureTimed(paths, key);

    test::PgServer server(true);
    if (!server.ok()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.error()));
        return 1;
    }
    qputenv("PGPASSWORD", test::PgServer::kPassword);
    auto store = connect(server);
    int found = 0;
    must(initStore(*store, &found));
    const qint64 year = qint64(kDays) * kPerDay;

    // psql's \copy of the same rows into the same table, as a unit of its own, first: the sync
    // then inserts into a table that already holds a year, which is not the easier of the two.
    const QByteArray copyUnit =
        server
            .sql(QStringLiteral("INSERT INTO kvr220_unit (site, unit, folder) VALUES "
                                "('Bench', 'copy', 'copy') RETURNING unit_id"))
            .trimmed();
    const QString csv = dir.filePath(QStringLiteral("year.csv"));
    const qint64 distinct = writeCsv(paths, key, copyUnit.toInt(), csv);
    for (int m = 1; m <= 12; ++m)
        must(
            store->exec("SELECT kvr220_add_month($1::date)",
                        {QStringLiteral("2025-%1-01").arg(m, 2, 10, QLatin1Char('0')).toLatin1()}));
    QElapsedTimer t;
    t.start();
    if (server
            .sql(QStringLiteral("\\copy kvr220_event (unit_id, day, time, user_number, user_flag, "
                                "channel, channel_flag) FROM '%1' CSV")
                     .arg(csv))
            .isNull())
        must(Status(Code::Protocol, server.error()));
    const double copyMs = ms(t);

    std::unique_ptr<StoreSync> sync;
    {
        Status s;
        sync = StoreSync::attach(
            *store, paths, key,
            {QStringLiteral("Bench"), QStringLiteral("sync"), QStringLiteral("folder")}, &s);
        must(s);
    }
    SyncCounts counts;
    t.start();
    must(sync->syncAll(&counts));
    const double syncMs = ms(t);
    if (counts.added != distinct) must(Status(Code::Protocol, QStringLiteral("rows missing")));
    // Both rates count the events stored; the sync also read and skipped the repeated ones.
    const double syncRate = double(distinct) / syncMs * 1000;
    const double copyRate = double(distinct) / copyMs * 1000;
    std::printf("first sync of a year: %lld rows read, %lld events stored in %.1f s, %.0f rows/s\n",
                year, distinct, syncMs / 1000, syncRate);
    std::printf("psql \\copy of the same rows from CSV: %.1f s, %.0f rows/s\n", copyMs / 1000,
                copyRate);
    std::printf("sync / \\copy: %.2f (goal: at least 0.5)\n", syncRate / copyRate);
    t.start();
    SyncCounts again;
    must(sync->syncAll(&again));
    std::printf("the same sync again: %.0f ms, %lld sent\n", ms(t), again.added);

    // Eight more units, copies of the year, for ten in all.
    for (int u = 3; u <= kUnits; ++u) {
        const QByteArray id =
            server
                .sql(QStringLiteral("INSERT INTO kvr220_unit (site, unit, folder) VALUES "
                                    "('Bench', 'unit%1', 'folder%1') RETURNING unit_id")
                         .arg(u))
                .trimmed();
        server.sql(
            QStringLiteral("INSERT INTO kvr220_event SELECT %1, day, time, user_number, user_flag, "
                           "channel, channel_flag FROM kvr220_event WHERE unit_id = %2;"
                           "INSERT INTO kvr220_user SELECT %1, user_number, user_flag, channel_a, "
                           "channel_b, channel_c, channel_d, surname, name, note FROM kvr220_user "
                           "WHERE unit_id = %2")
                .arg(QString::fromLatin1(id))
                .arg(sync->unitId()));
    }
    server.sql(QStringLiteral("VACUUM ANALYZE"));
    const qint64 events =
        server.sql(QStringLiteral("SELECT count(*) FROM kvr220_event")).trimmed().toLongLong();
    const qint64 bytes =
        server
            .sql(QStringLiteral("SELECT sum(pg_total_relation_size(inhrelid)) FROM "
                                "pg_inherits WHERE inhparent = 'kvr220_event'::regclass"))
            .trimmed()
            .toLongLong();
    std::printf("\nstore: %d units, %lld events, %.0f MB with its indexes, %.0f bytes an event\n",
                kUnits, events, double(bytes) / 1e6, double(bytes) / double(events));

    // One user over the year, every unit.
    SearchCriteria c;
    c.dataOrig = day(0);
    c.dataFine = day(kDays - 1);
    c.oraIn = QStringLiteral("00:00:00");
    c.oraFine = QStringLiteral("23:59:59");
    c.numUte = QStringLiteral("0017");
    const QString resultFile = newWorkFile(paths, WorkFileKind::SearchResult);
    std::vector<double> whole, serverOnly;
    qint64 rows = 0;
    for (int run = 0; run < 5; ++run) {
        t.start();
        const SearchOutcome outcome = runStoreSearch(*store, key, c, {}, resultFile);
        must(outcome.status);
        whole.push_back(ms(t));
        rows = outcome.rows;
        StoreRows counted;
        t.start();
        must(
            store->exec("SELECT count(*) FROM kvr220_events WHERE user_number = $1 AND day "
                        "BETWEEN $2::date AND $3::date",
                        {"0017", "2025-01-01", "2025-12-31"}, &counted));
        serverOnly.push_back(ms(t));
    }
    UserDirectory users(paths, key);
    must(users.open());
    std::vector<double> local;
    qint64 localRows = 0;
    for (int run = 0; run < 5; ++run) {
        t.start();
        const SearchOutcome outcome = runSearch(paths, key, c, users, resultFile);
        must(outcome.status);
        local.push_back(ms(t));
        localRows = outcome.rows;
    }
    std::printf(
        "one user over the year, %d units: the server's query %.1f ms; %lld rows into "
        "the result file %.0f ms (goal: 100 ms)\n",
        kUnits, percentile(serverOnly, 0.5), rows, percentile(whole, 0.5));
    std::printf("the local search of one unit's year for the same user: %lld rows, %.0f ms\n",
                localRows, percentile(local, 0.5));

    // The capture: a line's CR to its row visible to another connection.
    QTemporaryDir liveDir;
    const AppPaths livePaths(liveDir.path());
    ProgramState liveState;
    must(Avvio(livePaths, kItaliano, Lingua(), liveState));
    const StoreIdentity live{QStringLiteral("Bench"), QStringLiteral("live"),
                             QStringLiteral("live")};
    must(writeStoreIdentity(livePaths, live));
    EventStore dayFiles(livePaths, key);
    must(dayFiles.openDay(dayKey(12, 5, 2026)));
    StoreSender sender(server.address(), livePaths, key, live, {}, {});
    sender.start();
    auto watcher = connect(server);
    LiveReader reader("Attivato", [] { return QDate(2026, 5, 12); });
    SteadyClock clock;
    QElapsedTimer sinceCr;
    std::vector<double> latencies;
    LiveReader::Hooks hooks;
    hooks.store = [&](const EventRow& row) { return dayFiles.append(row); };
    hooks.reported = [&](const QByteArray&, const EventRow& row, const Status& stored) {
        must(stored);
        sender.dayChanged(dayKeyOf(row));
        for (;;) {
            StoreRows seen;
            must(
                watcher->exec("SELECT 1 FROM kvr220_event e JOIN kvr220_unit u USING (unit_id) "
                              "WHERE u.unit = 'live' AND e.day = '2026-05-12' AND e.time = $1",
                              {row.Ora.toLatin1()}, &seen));
            if (seen.count() > 0) break;
            // A short pause between looks: a watcher that asks without pause takes one of the
            // machine's cores from the sender and the server it measures.
            QThread::usleep(500);
        }
        latencies.push_back(ms(sinceCr));
    };
    LinePort port;
    // Let the sender's first pass end before the first line.
    QThread::msleep(1000);
    for (int i = 0; i < 200; ++i) {
        const QByteArray time = QTime(10, 0).addSecs(i).toString(u"HH:mm:ss").toLatin1();
        port.lines.append("12/05 - UTENTE #" +
                          QByteArray::number(i % 50 + 1).rightJustified(4, '0') +
                          " CANALE \"B Attivato " + time + "\r\n");
        sinceCr.start();
        reader.onData(port, clock, hooks);
        QThread::msleep(20);
    }
    sender.stop();
    std::printf(
        "\ncapture with the store: CR to row visible in PostgreSQL: median %.1f ms, 99th "
        "%.1f ms, max %.1f ms (goal: 99th under 50 ms)\n",
        percentile(latencies, 0.5), percentile(latencies, 0.99),
        *std::max_element(latencies.begin(), latencies.end()));
    return 0;
}
