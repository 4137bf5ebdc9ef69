#pragma once
// A window's own copy of the user registry, taken when it opens, for turning the user numbers of
// events into surnames and first names. The copy never changes: a window sees the registry as it
// was when it opened. The names are read once into memory; the copy is deleted when the window
// closes.

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

#include "base/paths.h"
#include "base/status.h"
#include "db/dbkey.h"
#include "events/eventreport.h"

namespace kvr {

class RegistrySnapshot {
  public:
    // `name`: the snapshot's relative path, one per window ("\Archivi\AnaCon2.kvr").
    RegistrySnapshot(AppPaths paths, DbKey key, QStringView name);
    ~RegistrySnapshot();  // drop()
    RegistrySnapshot(const RegistrySnapshot&) = delete;
    RegistrySnapshot& operator=(const RegistrySnapshot&) = delete;

    // Copies the registry over a leftover snapshot, then reads the names from the copy. A
    // missing registry is no error: every name is blank. A failure names its file in
    // failedFile() (the snapshot when it could not be written, the registry when the copy cannot
    // be read); every name is blank then.
    Status take();
    const QString& failedFile() const { return failedFile_; }

    struct Names {
        QString cognome, nome;
    };
    // The names of the first user with this number; blank when the number is not there.
    Names names(const QString& numUte) const { return names_.value(numUte); }
    bool contains(const QString& numUte) const { return names_.contains(numUte); }
    // Gives every event its user's surname and first name.
    void nameEvents(std::vector<EventReportRow>& events) const;

    // Forgets the names and deletes the copy. Idempotent.
    void drop();

  private:
    Status read();

    AppPaths paths_;
    DbKey key_;
    QString name_;
    QString failedFile_;
    QHash<QString, Names> names_;
    bool taken_ = false;
};

}  // namespace kvr
