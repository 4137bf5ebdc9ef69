#pragma once
// The printed event report, one layout for the three windows that print events (today's
// events, the search result, the last N events) and for the command-line report: a title on the
// first page and under it, in 9 points, the criteria the report answers (the days, the times,
// the user and the filters of a search; the day and the number of events of the last events),
// a shaded two-line column header on every page, one ruled row of 93 fixed-pitch characters per
// event, the columns ruled from the header down, and "Pagina n" at the foot of every page.
//
// Columns of a row (single spaces between them):
//   user number 9 (right-aligned, its last 9 characters) | surname 15 | first name 15 |
//   user disabled 13 (centred) | channel 3 (centred) | channel disabled 13 (centred) |
//   date 10 | time 8
// A field longer than its column is cut: a column never pushes the next one along. A report of
// the central store's events has one more column in front, "site / unit" (20), which widens
// every row by 21 characters.

#include <QString>
#include <QStringList>
#include <vector>

#include "base/report.h"
#include "events/eventsearch.h"

namespace kvr {

class UserDirectory;

struct EventReportRow {
    QString NumUte, Cognome, Nome, AbUte, Canale, AbCh, Data, Ora;
    // The event's site and unit in the central store; empty for a folder's own events.
    QString Sito = {}, Unita = {};

    bool operator==(const EventReportRow&) const = default;
};

// The captions of a report in the program's language, read before the report is laid out
// (the layout may run on another thread than the language table's).
struct EventReportTexts {
    QString title;          // upper-cased
    QStringList criteria;   // the lines under the title; none for a report without criteria
    QString header1;        // 93 characters (more when a caption is longer than its column)
    QString header2;        // 73 characters: it stops after the channel-disabled column
    QString pagina;         // "Pagina"
    bool places = false;    // the "site / unit" column in front (both headers start with it)

    // The captions of the current language, with `title` (a row of the table) upper-cased,
    // the lines of `criteria` under it, and the place column when `places`.
    static EventReportTexts current(const QString& title, const QStringList& criteria = {},
                                    bool places = false);
};

// The criteria of an event search as a report prints them, in the current language, one line
// each: the days, the times, the user (number, surname and first name from `users`, or "Tutti"),
// the users' and the channels' filters.
QStringList searchCriteriaLines(const SearchCriteria& c, const UserDirectory& users);

// The criteria of a report of one day's last events: the day and the number of events printed.
// None for no rows.
QStringList lastEventsCriteriaLines(const std::vector<EventReportRow>& rows);

// The 93 characters of one event (114 with its place in front).
QString eventReportLine(const EventReportRow& row, bool places = false);

// The width the report needs: the table's right edge plus a left margin's worth on the right.
int eventReportWidth(ReportDevice& d, bool places = false);

// Lays the report out and ends the document; an empty list prints nothing (the document is
// not started). Stops with Cancelled when `control.stop` is set, or with the device's failure.
// Counts the rows laid out in `control.rowsDone`.
Status layEventReport(ReportDevice& d, const EventReportTexts& texts,
                      const std::vector<EventReportRow>& rows, ReportControl& control);

}  // namespace kvr
