#pragma once
// Day files of events and registry users made for a test through the program's own database
// layer, as the live path and the user editor would leave them.

#include <QString>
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

// Appends `events` to the day file of `day` (DD/MM/YYYY), made from the template when missing,
// in the order given.
Status writeDay(const AppPaths& paths, const DbKey& key, const QString& day,
                const std::vector<StoredEvent>& events);

// Adds a user to the registry, made from the template when missing.
Status addUser(const AppPaths& paths, const DbKey& key, const QString& numUte,
               const QString& cognome, const QString& nome);

}  // namespace kvr::test
