#pragma once
// The event search without its window: the criteria and their checks, the condition put to each
// day file, the day files of a range, and the run that copies every matching event, completed
// with the user's names, into the result file. The search window runs it on a thread of its
// own; a command-line program can call it as it is.
//
// The range of days is chosen from the day files the data folder holds, listed once: a range
// costs what its files cost, never what its calendar costs (01/01/0001 to 31/12/9999 is no
// slower than the year it holds). Within a day the time window is compared as text, and every
// value of the condition is bound, never written into the SQL.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "base/paths.h"
#include "base/status.h"
#include "db/database.h"

namespace kvr {

class UserDirectory;

// The filters on the users' and the channels' enabled flags, as the lists index them.
enum class FiltroAbilitazione { Tutti = 0, SoloAbilitati = 1, SoloDisabilitati = 2 };

struct SearchCriteria {
    QString dataOrig, dataFine;  // first and last day, DD/MM/YYYY
    QString oraIn, oraFine;      // daily time window, hh:mm:ss, both ends included
    QString numUte;              // one user; empty for every user
    // A user was named (by surname or first name) whom no registered user matches.
    bool nominativoIgnoto = false;
    FiltroAbilitazione utenti = FiltroAbilitazione::Tutti;
    FiltroAbilitazione canali = FiltroAbilitazione::Tutti;
};

// The criterion a check found wrong, and the message (in the current language) that says so.
struct CriteriaProblem {
    enum Field { DataOrig, DataFine, OraIn, OraFine, Utente } field;
    QString message;
};

// Checks in this order, stopping at the first failure: both dates (DataValida), both times
// (OraValida), the first day not after the last (as YYYYMMDD), the first time not after the
// last, and the user, when one is named, among `users`.
std::optional<CriteriaProblem> checkCriteria(const SearchCriteria& c, const UserDirectory& users);

// The query put to each day file: the events of the user (when given) between the two times,
// with the two filters, in time order (events of one second in the order they were stored). The
// result file takes them day after day, so it holds the events in time order.
Query searchQuery(const SearchCriteria& c);

struct DayFile {
    QString day;   // DD/MM/YYYY
    QString path;  // the file's platform path
};

// The day files of the data folder, listed once, whose day falls from `first` to `last`
// (DD/MM/YYYY, compared as YYYYMMDD), in day order. A name counts when it is
// "Eventi_DD-MM-YYYY.kvr" (case not minded) for a day of the calendar (DataValida), or for
// `first` itself.
std::vector<DayFile> dayFilesInRange(const AppPaths& paths, const QString& first,
                                     const QString& last);

struct SearchProgress {
    QString day;   // the day being searched, DD/MM/YYYY
    int dayIndex;  // from 0
    int dayCount;  // the day files of the range
    qint64 rowsFound;
};

struct SearchCallbacks {
    // Called as each day starts and every few thousand rows; on the searching thread.
    std::function<void(const SearchProgress&)> progress;
    // Asked between rows (and inside a long scan): true stops the search, which keeps the rows
    // found so far.
    std::function<bool()> cancelled;
};

struct SearchOutcome {
    Status status;           // a failure of the result file; the day files never fail a search
    qint64 rows = 0;         // rows in the result file
    bool cancelled = false;  // stopped before the last day
    QStringList unreadable;  // day files that could not be read (damaged, another key): skipped
};

// Makes the result file (`resultFile`, the platform path of the searcher's work file,
// base/workfiles.h) afresh and fills it from the day files of the range. Day files are opened
// read-only and never changed; a file that fails is named in `unreadable` and none of its rows
// are kept.
SearchOutcome runSearch(const AppPaths& paths, const DbKey& key, const SearchCriteria& c,
                        const UserDirectory& users, const QString& resultFile,
                        const SearchCallbacks& callbacks = {});

}  // namespace kvr
