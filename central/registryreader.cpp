/*
 * Reads table Utenti of the folder's registry, opened read-only, into one nine-text array per user
 * number, in number order. The array's order is that of the SELECT's columns. A registry that is
 * not there gives no users and no failure.
 */
#include "central/registryreader.h"

#include <QSet>

#include "db/database.h"
#include "db/preparedstatement.h"

namespace kvr {

Status readRegistryUsers(const AppPaths& paths, const DbKey& key,
                         std::vector<RegistryUser>* users) {
    users->clear();
    Status s;
    auto db = Database::OpenDatabase(paths.path(kAnagrafico), key, &s, OpenMode::ReadOnly);
    if (!db) return s.code() == Code::NotFound ? Status::ok() : s;
    auto rows = PreparedStatement::prepare(
        *db,
        {QStringLiteral("SELECT NumUte, UteAb, ChA, ChB, ChC, ChD, Cognome, Nome, Note "
                        "FROM Utenti ORDER BY NumUte, rowid")},
        &s);
    if (!rows) return s;
    QSet<QByteArray> seen;
    while (rows->next()) {
        const QByteArray number = rows->text(0).toByteArray();
        // Rows come ordered by NumUte and then rowid, so the row kept for a number is the one
        // stored first.
        if (seen.contains(number)) continue;
        seen.insert(number);
        RegistryUser& user = users->emplace_back();
        for (int c = 0; c < int(user.size()); ++c)
            user[std::size_t(c)] = rows->text(c).toByteArray();
    }
    return rows->status();
}

}  // namespace kvr
