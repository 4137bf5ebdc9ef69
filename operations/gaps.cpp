/*
 * Finds the events of a captured unit list that the day files lack, writing nothing. checkGaps
 * captures the list with scaricaEventi into its own file, hands it to findGaps and deletes it
 * afterwards. findGaps reads the capture through readCapture, loads the identities of each day
 * file once, when that day's first event comes, and keeps the events whose identity is not there.
 * A day without a file counts as an empty day.
 */
#include "operations/gaps.h"

#include <QFile>
#include <QSet>
#include <memory>

#include "db/database.h"
#include "events/eventday.h"
#include "link/unitlink.h"

namespace kvr {

namespace {

// The events (eventIdentity) of one day file, read only; none when the file does not exist.
Status eventsOf(const AppPaths& paths, const DbKey& key, const QString& day,
                QSet<QString>& events) {
    // Cleared first, so a day without a file gives an empty set. NotFound becomes success for that
    // reason, while any other open failure is returned as it is.
    events.clear();
    Status s;
    auto db = Database::OpenDatabase(paths.path(dayFilePath(day)), key, &s, OpenMode::ReadOnly);
    if (!db) return s.code() == Code::NotFound ? Status::ok() : s;
    return readIdentities(*db, events);
}

}  // namespace

int GapReport::missingCount() const {
    int n = 0;
    for (const QList<ListedEvent>& day : missing) n += int(day.size());
    return n;
}

Status findGaps(const QString& capturePath, const AppPaths& paths, const DbKey& key,
                const QDate& today, const QByteArray& activated, const QDate& from, const QDate& to,
                GapReport& report) {
    report = {};
    QMap<QString, QSet<QString>> days;  // each day file read once, when its first event comes
    Status failed;
    const Status read =
        readCapture(capturePath, today, activated, [&](const std::optional<ListedEvent>& e) {
            // After the first day-file failure the remaining lines are ignored, and the failure is
            // returned once reading ends.
            if (!e || !failed.isOk()) return;
            const QDate date = QDate::fromString(e->row.Data, QStringLiteral("dd/MM/yyyy"));
            if (date < from || date > to) return;
            ++report.listed;
            auto day = days.find(e->dayKey);
            if (day == days.end()) {
                day = days.insert(e->dayKey, {});
                if (Status s = eventsOf(paths, key, e->dayKey, *day); !s) {
                    failed = s;
                    return;
                }
            }
            // An event listed twice is missing once; the download stores it once.
            const QString event = eventIdentity(e->row);
            if (day->contains(event)) return;
            // Adding the identity makes a second listing of the same event return above. Example:
            // an event listed twice in the range is appended the first time and skipped the
            // second.
            day->insert(event);
            report.missing[date].append(*e);
        });
    if (!read) return read;
    // A day-file failure clears the report, so an error never comes with a partial comparison.
    if (!failed) report = {};
    return failed;
}

Status checkGaps(LinkSession& session, const AppPaths& paths, const DbKey& key,
                 const GapRequest& request, GapReport& report) {
    report = {};
    const QString capture = paths.path(kGapCapture);
    Console console(session.conKvr, session.clock, request.words, request.limits);
    console.setProgress(session.step);
    DownloadCounters counters;
    Status s =
        scaricaEventi(console, request.password, capture, request.texts, counters, session.note);
    // The comparison runs only on a capture that completed; the capture is removed either way.
    if (s) {
        s = findGaps(capture, paths, key, request.today, request.words.activated, request.from,
                     request.to, report);
    }
    // The capture served this comparison only.
    QFile::remove(capture);
    return s;
}

}  // namespace kvr
