#pragma once
// The user registry "\Archivi\Anagrafico.kvr" and the working copy the editor changes.
//
// The editor never opens the registry itself: it works on a copy, a work file of its own
// (base/workfiles.h), so that two programs editing the same folder's list never share one.
// Saving puts the registry as it was into "\Archivi\BackUp\AnaBack.kvr" and then the working
// copy in its place; both copies land whole or not at all, so a crash at any moment leaves the
// old or the new registry, never a half-copied one. Discarding leaves the registry untouched.
//
// The registry may be replaced by another program while the copy is being edited (a second
// window program saving its list, kvr220-cli users pull): the copy remembers what the registry
// held when it was taken, so that a save can tell and ask before it throws that work away.

#include <QByteArray>
#include <memory>

#include "base/paths.h"
#include "db/database.h"

namespace kvr {

class WorkingRegistry {
  public:
    // Copies the registry to a fresh working copy of this process and opens it.
    static std::unique_ptr<WorkingRegistry> open(const AppPaths& paths, const DbKey& key,
                                                Status* status);
    // A working copy neither saved nor discarded is discarded.
    ~WorkingRegistry();

    // The working copy's database; only while aperto().
    Database& database() { return *db_; }
    // False once the working copy could not be opened again after a failed save.
    bool aperto() const { return db_ != nullptr; }
    // The working copy's platform path.
    const QString& file() const { return working_; }

    // Whether the registry no longer holds what the working copy was taken from: another program
    // has replaced it since, and a save would lose that program's changes. The bytes are
    // compared, not the file's time: a registry written again with the same content is no
    // change. A registry that is missing or cannot be read counts as changed.
    bool registryChanged() const;

    // Backup of the registry, then the working copy in its place; the working copy is gone
    // afterwards. On a failure the registry is as it was and the working copy stays open.
    Status salva();
    // Closes and deletes the working copy; the registry is untouched.
    void scarta();

  private:
    // What a file holds, to tell whether it changed: its size and a hash of its bytes; empty
    // for a file that cannot be read.
    struct Fingerprint {
        qint64 size = -1;
        QByteArray hash;
        bool operator==(const Fingerprint&) const = default;
    };
    static Fingerprint fingerprintOf(const QString& path);

    WorkingRegistry(AppPaths paths, DbKey key, QString working, Fingerprint taken,
                   std::unique_ptr<Database> db)
        : paths_(std::move(paths)),
          key_(std::move(key)),
          working_(std::move(working)),
          taken_(std::move(taken)),
          db_(std::move(db)) {}
    Status reopen();

    AppPaths paths_;
    DbKey key_;
    QString working_;
    // The registry as the working copy was taken from it.
    Fingerprint taken_;
    std::unique_ptr<Database> db_;
    bool closed_ = false;
};

}  // namespace kvr
