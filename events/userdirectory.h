#pragma once
// The users as the event search sees them: the registry snapshot of the search window
// (events/registrysnapshot.h), with the lists to choose a user by (the user numbers, the
// surnames, the first names) and the names that complete each event found, ready as UTF-8.
// Later edits of the registry are not seen until the window is opened again.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

#include "base/paths.h"
#include "base/status.h"
#include "db/dbkey.h"
#include "events/registrysnapshot.h"

namespace kvr {

class UserDirectory {
  public:
    // One entry of a list: the text shown and the user it stands for.
    struct Entry {
        QString text;
        QString numUte;
    };
    // A user's names as UTF-8, ready to be written beside an event.
    struct Names {
        QByteArray cognome;
        QByteArray nome;
    };

    UserDirectory(AppPaths paths, DbKey key);
    ~UserDirectory();  // close()
    UserDirectory(const UserDirectory&) = delete;
    UserDirectory& operator=(const UserDirectory&) = delete;

    // Copies the registry into the snapshot and reads it. A missing
    // registry gives an empty directory; one that cannot be read gives its failure, naming it,
    // and an empty directory.
    Status open();
    // Deletes the snapshot. Idempotent; the lists stay readable.
    void close();
    // The snapshot's platform path.
    const QString& snapshotFile() const { return snapshot_.file(); }

    // Every user number, in order; the users with a surname by surname (case not minded), the
    // users with a first name by first name; users of the same name keep the order of their
    // numbers.
    const std::vector<Entry>& numeri() const { return numeri_; }
    const std::vector<Entry>& cognomi() const { return cognomi_; }
    const std::vector<Entry>& nomi() const { return nomi_; }

    bool contains(const QString& numUte) const { return names_.contains(numUte.toUtf8()); }
    // The names of a user number (UTF-8, compared exactly); null when it is not registered.
    const Names* names(const QByteArray& numUte) const {
        const auto it = names_.constFind(numUte);
        return it == names_.cend() ? nullptr : &*it;
    }

  private:
    Status readLists();
    void clearLists();

    RegistrySnapshot snapshot_;
    std::vector<Entry> numeri_, cognomi_, nomi_;
    QHash<QByteArray, Names> names_;
};

}  // namespace kvr
