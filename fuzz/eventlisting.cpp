// The download of the unit's event list, from the login to the filing into day files, with a
// list of any bytes arriving in any pieces, sometimes cut short. A capture cut short files
// nothing; a complete one files exactly the events of its lines (a reference below, from the
// rules of the list and of the year), each into the day file of its date inside the data
// folder, and filing it again stores nothing more.
//
// Input: the bytes the unit prints after "2", then from its end today's date and the plan of
// the pieces.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include "db/database.h"
#include "events/eventstore.h"
#include "operations/download.h"
#include "base/routines.h"
#include "support/eventref.h"
#include "support/fuzzsupport.h"

namespace kvr::fuzz {
namespace {

const DownloadTexts kTexts{QStringLiteral("T "), QStringLiteral("E ")};

// The filing of those lines, by day file: the first line is the echo, the list ends at the
// first empty line, each event line carries eight characters of index in front, and takes its
// year as a live line does; an event its day file already holds is not stored again.
QMap<QString, QList<EventRow>> expectedFiling(const QList<QByteArray>& lines, const QDate& today) {
    QMap<QString, QList<EventRow>> files;
    for (qsizetype i = 1; i < lines.size() && !lines[i].isEmpty(); ++i) {
        auto row = referenceEvent(lines[i].mid(8), today, "Attivato");
        if (!row) continue;
        QList<EventRow>& day = files[row->Data.left(2) + u'-' + row->Data.mid(3, 2) + u'-' +
                                     row->Data.right(4)];
        const bool present = std::any_of(day.cbegin(), day.cend(),
                                         [&](const EventRow& r) { return sameEvent(r, *row); });
        if (!present) day << *row;
    }
    return files;
}

// The rows of every day file in the data folder, by key, in the order stored.
QMap<QString, QList<EventRow>> filed(const ScratchDir& dir) {
    static const QRegularExpression dayFile(QStringLiteral("^Eventi_([0-9][0-9]-[0-9][0-9]-[0-9]{4})\\.kvr\\z"));
    QMap<QString, QList<EventRow>> files;
    const QStringList names = QDir(dir.paths().path(u"\\Archivi")).entryList(QDir::Files);
    for (const QString& name : names) {
        const auto m = dayFile.match(name);
        if (!m.hasMatch()) continue;
        Status s;
        auto db = Database::OpenDatabase(dir.paths().path(dayFilePath(m.captured(1))), fuzzKey(), &s);
        check(bool(db), "a day file the download made can be read", s.detail());
        auto rs = db->OpenRecordset({QStringLiteral("SELECT NumUte, Data, Ora, AbUte, Canale, "
                                                    "AbCh, DataOrd FROM Eventi ORDER BY rowid")},
                                    RecordsetType::Snapshot, &s);
        check(bool(rs), "a day file the download made can be read", s.detail());
        QList<EventRow>& rows = files[m.captured(1)];
        for (int r = 0; r < rs->RecordCount(); ++r)
            rows.append({rs->value(r, 0), rs->value(r, 1), rs->value(r, 2), rs->value(r, 3),
                         rs->value(r, 4), rs->value(r, 5), rs->value(r, 6)});
        if (rows.isEmpty()) files.remove(m.captured(1));
    }
    return files;
}

QString describe(const QMap<QString, QList<EventRow>>& files) {
    QStringList out;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        for (const EventRow& r : it.value()) out << it.key() + u' ' + fuzz::describe(r);
    return out.join(u'\n');
}

}  // namespace

void oneInput(FuzzedDataProvider& in) {
    const QDate today = QDate(2026, 1, 1).addDays(in.ConsumeIntegralInRange<int>(0, 4 * 366));
    ListingUnit unit("2", in);
    const QByteArray& bytes = unit.listing();

    ScratchDir dir;
    EventStore store(dir.paths(), fuzzKey());
    const QString todayKey = dayKey(today.day(), today.month(), today.year());
    check(store.openDay(todayKey).isOk(), "today's file opens");

    DownloadRequest request{kPassword, today, kItalian, kTexts};
    DownloadOutcome outcome;
    const Status s = recuperaEventi(unit.session(), store, request, outcome);
    store.close();

    for (const QString& file : dir.files()) {
        static const QRegularExpression allowed(QStringLiteral(
            "^Archivi/(Eventiorg\\.kvr|EventiKVR\\.tmp|Eventi_[0-9][0-9]-[0-9][0-9]-[0-9]{4}\\.kvr)\\z"));
        check(allowed.match(file).hasMatch(), "the download writes only day files", file);
    }
    const QMap<QString, QList<EventRow>> got = filed(dir);
    for (const QList<EventRow>& rows : got)
        for (const EventRow& row : rows) checkStoredRow(row);

    const bool captured = outcome.counters.prompts == 3;
    trace(QStringLiteral("download %1 (%2), %3 filed, %4 no event, %5 again\n%6")
              .arg(s.isOk())
              .arg(s.detail())
              .arg(outcome.store.stored)
              .arg(outcome.store.invalid)
              .arg(outcome.store.duplicates)
              .arg(describe(got)));
    const bool captureKept = QFile::exists(dir.paths().path(kFileScarico));
    if (!s) {
        check(got.isEmpty(), "a download that failed stores nothing", describe(got));
        check(captureKept || outcome.counters.requests == 0,
              "a download that failed keeps what it captured");
        return;
    }
    check(!captureKept, "a download that succeeded leaves no capture behind");
    check(captured, "a download succeeds only with a whole list");
    const QList<QByteArray> lines = capturedLines(bytes);
    const QMap<QString, QList<EventRow>> want = expectedFiling(lines, today);
    if (got != want)
        violated("the download files exactly the events of the list",
                 QStringLiteral("stored:\n") + describe(got) + QStringLiteral("\nexpected:\n") +
                     describe(want));

    // The same list again: every event is already in its file.
    QByteArray again;
    for (const QByteArray& line : lines) again += line + "\r\n";
    dir.writeFile(kFileScarico, again);
    StoreResult second;
    check(archiviaEventi(dir.paths().path(kFileScarico), store, today, "Attivato", kTexts, {},
                         &second)
              .isOk(),
          "a list filed again files without a failure");
    check(second.stored == 0, "an event is filed once, however often it is downloaded");
    store.close();
}

}  // namespace kvr::fuzz
