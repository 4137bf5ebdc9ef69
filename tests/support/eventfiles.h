#pragma once
// Day files of events and registry users made for a test through the program's own database
// layer, as the live path and the user editor would leave them.

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "base/paths.h"
#include "base/status.h"
#include "db/dbkey.h"

namespace kvr::test {

// One stored event of a test day: the fields of table Eventi but the day's date.
struct StoredEvent {
    QString numUte;
    QString ora;
    QString abUte = QStringLiteral(" ");
    QString canale = QStringLiteral("A");
    QString abCh = QStringLiteral(" ");
};

// A test day's five events, stored out of time order (as a download that fills a gap leaves
// them; a search gives them in time order): 0007 twice before and after 06:00, once on a disabled channel, 0009 as a
// disabled code, 0042 as a number nobody has.
inline const std::vector<StoredEvent> kSampleDay = {
    {QStringLiteral("0042"), QStringLiteral("23:00:00"), QStringLiteral(" "), QStringLiteral("C")},
    {QStringLiteral("0007"), QStringLiteral("05:59:59")},
    {QStringLiteral("0007"), QStringLiteral("06:00:00"), QStringLiteral(" "), QStringLiteral("B"),
     QStringLiteral("X")},
    {QStringLiteral("0009"), QStringLiteral("12:00:00"), QStringLiteral("X"), QString(), QString()},
    {QStringLiteral("0007"), QStringLiteral("23:00:01")},
};

// Appends `events` to the day file of `day` (DD/MM/YYYY), made from the template when missing,
// in the order given.
Status writeDay(const AppPaths& paths, const DbKey& key, const QString& day,
                const std::vector<StoredEvent>& events);

// The users of the events of the day file of `day`, in the order stored; the failure's text when
// the file cannot be read.
QStringList usersStored(const AppPaths& paths, const DbKey& key, const QDate& day);

// Adds a user to the registry, made from the template when missing.
Status addUser(const AppPaths& paths, const DbKey& key, const QString& numUte,
               const QString& cognome, const QString& nome);

// A writer of the database `path` that dies mid-transaction, as a killed program or a power cut
// leaves it: a child process appends `rows` events of `day` (DD/MM/YYYY) in one transaction with
// a tiny page cache, so that changed pages reach the file with the journal written beside it,
// and ends without committing. True when the journal is there afterwards.
bool leaveJournal(const QString& path, const DbKey& key, const QString& day, int rows = 2000);

}  // namespace kvr::test
