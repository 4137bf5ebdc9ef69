#pragma once
// A window's own copy of the user registry, taken when it opens, for turning the user numbers of
// events into surnames and first names (and, for the event search, for the lists to choose a
// user by). The copy never changes: a window sees the registry as it was when it opened. The
// names are read once into memory; the copy, a work file of this process (base/workfiles.h), is
// deleted when the window closes.

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

#include "base/paths.h"
#include "base/status.h"
#include "base/workfiles.h"
#include "db/dbkey.h"
#include "db/usertable.h"
#include "events/eventreport.h"

namespace kvr {

class RegistrySnapshot {
  public:
    // `kind`: the window's kind of snapshot; each object has a file of its own.
    RegistrySnapshot(AppPaths paths, DbKey key, WorkFileKind kind);
    ~RegistrySnapshot();  // drop()
    RegistrySnapshot(const RegistrySnapshot&) = delete;
    RegistrySnapshot& operator=(const RegistrySnapshot&) = delete;

    // Copies the registry into the snapshot, then reads the users from the copy. A
    // missing registry is no error: there are no users, every name is blank. A failure names its
    // file in failedFile() (the snapshot when it could not be written, the registry when the
    // copy cannot be read); there are no users then either.
    Status take();
    const QString& failedFile() const { return failedFile_; }

    // Every user number, once, in order.
    const QStringList& numbers() const { return numbers_; }

    struct Names {
        QString cognome, nome;
    };
    // The names of the user with this number (of its first row, as a search for the number
    // would find it); blank when the number is not there.
    Names names(const QString& numUte) const { return names_.value(numUte); }
    bool contains(const QString& numUte) const { return names_.contains(numUte); }
    // Gives every event its user's surname and first name.
    void nameEvents(std::vector<EventReportRow>& events) const;

    // Every row of the copy in `order`, with `fields` (db/usertable.h: readUsers); none when no
    // copy was taken (the registry is missing or the snapshot was dropped).
    Status read(UserOrder order, std::initializer_list<UserField> fields,
                std::vector<UserRow>* rows) const;

    // Forgets the users and deletes the copy. Idempotent.
    void drop();

    // The snapshot's platform path.
    const QString& file() const { return file_; }

  private:
    AppPaths paths_;
    DbKey key_;
    QString file_;
    QString failedFile_;
    QStringList numbers_;
    QHash<QString, Names> names_;
    bool taken_ = false;
};

}  // namespace kvr
