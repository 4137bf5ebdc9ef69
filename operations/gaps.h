#pragma once
// The gap report: which events the unit has stored that the day files lack, found by a download
// that stores nothing. The unit's list is captured as the download captures it (into a file of
// its own, so that a capture a failed download left behind stays), read as the filing reads it,
// and each event is looked up in the day file of its date; the capture is deleted afterwards.
// No day file is made, opened for writing or changed: a day without a file lacks all its events.

#include <QDate>
#include <QList>
#include <QMap>

#include "base/paths.h"
#include "base/status.h"
#include "db/dbkey.h"
#include "operations/download.h"

namespace kvr {

struct LinkSession;

struct GapReport {
    int listed = 0;                           // events of the unit's list within the days asked
    QMap<QDate, QList<ListedEvent>> missing;  // per day, in the list's order
    int missingCount() const;
};

// The events of the capture `capturePath` dated from `from` to `to` (both included) that their
// day files do not hold (eventIdentity). A day file that cannot be read fails the report,
// naming it: an unreadable file must not be reported as a day that lost everything.
Status findGaps(const QString& capturePath, const AppPaths& paths, const DbKey& key,
                const QDate& today, const QByteArray& activated, const QDate& from, const QDate& to,
                GapReport& report);

// The whole dry run on the link: login, capture of the event list, back to the top, then the
// comparison. The session's note carries the transfer counter text.
struct GapRequest {
    QByteArray password;
    QDate today;
    QDate from, to;
    ConsoleWords words;
    DownloadTexts texts;
    ConsoleLimits limits = {};
};
Status checkGaps(LinkSession& session, const AppPaths& paths, const DbKey& key,
                 const GapRequest& request, GapReport& report);

}  // namespace kvr
