/*
 * Builds test data through the program's own database layer. writeDay fills a day file through
 * EventDay between one begin and one commit, and usersStored reads NumUte back in rowid order.
 * addUser makes sure the registry exists from its template, then inserts a row. leaveJournal forks
 * a writer that exits in the middle of a transaction. Failures come back as a Status, or, from
 * usersStored, as a one-element list holding the failure's text.
 */
#include "support/eventfiles.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>

#include "base/routines.h"
#include "db/database.h"
#include "db/schema.h"
#include "events/eventday.h"

namespace kvr::test {

Status writeDay(const AppPaths& paths, const DbKey& key, const QString& day,
                const std::vector<StoredEvent>& events) {
    Status s;
    auto file = EventDay::open(paths, key, DataTrattini(day), &s);
    if (!file) return s;
    // A failing append returns before commit is reached.
    if (s = file->begin(); !s) return s;
    for (const StoredEvent& e : events) {
        // Each row takes the call's `day` as its Data and DataOrdinabile(day) as its sortable
        // date; only the other fields come from the event.
        if (s = file->append(
                {e.numUte, day, e.ora, e.abUte, e.canale, e.abCh, DataOrdinabile(day)});
            !s)
            return s;
    }
    return file->commit();
}

QStringList usersStored(const AppPaths& paths, const DbKey& key, const QDate& day) {
    Status s;
    auto db = Database::OpenDatabase(paths.path(dayFilePath(dayKey(day.day(), day.month(),
                                                                   day.year()))),
                                     key, &s);
    if (!db) return {s.detail()};
    auto rs = db->OpenRecordset({QStringLiteral("SELECT NumUte FROM Eventi ORDER BY rowid")},
                                RecordsetType::Snapshot, &s);
    QStringList rows;
    // A failed query leaves rs empty and returns an empty list with no failure text, unlike a
    // failed open.
    for (int r = 0; rs && r < rs->RecordCount(); ++r) rows << rs->value(r, 0);
    return rows;
}

Status addUser(const AppPaths& paths, const DbKey& key, const QString& numUte,
               const QString& cognome, const QString& nome) {
    // The registry is made from the template first, so the INSERT below has the Utenti table of
    // that template.
    if (Status s = createFromTemplate(paths, Template::Registry, kAnagrafico, key); !s) return s;
    Status s;
    auto db = Database::OpenDatabase(paths.path(kAnagrafico), key, &s);
    if (!db) return s;
    return db->Execute({QStringLiteral("INSERT INTO Utenti (NumUte, UteAb, Cognome, Nome) "
                                       "VALUES (?, ' ', ?, ?)"),
                        {numUte, cognome, nome}});
}

bool leaveJournal(const QString& path, const DbKey& key, const QString& day, int rows) {
    // The writer runs in its own process so that its abrupt end can leave the file half-written
    // while this process lives on to check it.
    const pid_t child = ::fork();
    if (child == 0) {
        Status s;
        auto db = Database::OpenDatabase(path, key, &s);
        // Exit codes 2 and 3 tell a failed setup from a failed insert; the parent only checks for
        // 0.
        if (!db || !db->Execute({QStringLiteral("PRAGMA cache_size=2")}) || !db->BeginTrans())
            ::_exit(2);
        for (int i = 0; i < rows; ++i) {
            if (!db->Execute({QStringLiteral("INSERT INTO Eventi (NumUte, Data, Ora, AbUte, "
                                             "Canale, AbCh, DataOrd) VALUES ('9999', ?, ?, ' ', "
                                             "'A', ' ', ?)"),
                              {day, QStringLiteral("10:00:00"), DataOrdinabile(day)}}))
                ::_exit(3);
        }
        ::_exit(0);  // no commit, no close
    }
    int status = 0;
    // False on a failed fork, a child ended by a signal or a nonzero exit; otherwise the result is
    // whether <path>-journal exists.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    return QFileInfo::exists(path + QStringLiteral("-journal"));
}

}  // namespace kvr::test
