#include "support/eventfiles.h"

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
    if (s = file->begin(); !s) return s;
    for (const StoredEvent& e : events) {
        if (s = file->append(
                {e.numUte, day, e.ora, e.abUte, e.canale, e.abCh, DataOrdinabile(day)});
            !s)
            return s;
    }
    return file->commit();
}

Status addUser(const AppPaths& paths, const DbKey& key, const QString& numUte,
               const QString& cognome, const QString& nome) {
    if (Status s = createFromTemplate(paths, Template::Registry, kAnagrafico, key); !s) return s;
    Status s;
    auto db = Database::OpenDatabase(paths.path(kAnagrafico), key, &s);
    if (!db) return s;
    return db->Execute({QStringLiteral("INSERT INTO Utenti (NumUte, UteAb, Cognome, Nome) "
                                       "VALUES (?, ' ', ?, ?)"),
                        {numUte, cognome, nome}});
}

}  // namespace kvr::test
