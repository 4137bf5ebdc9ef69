#pragma once
// The user registry "\Archivi\Anagrafico.kvr" and the working copy the editor changes.
//
// The editor never opens the registry itself: it works on the copy "\Archivi\Anatmp.$$$".
// Saving puts the registry as it was into "\Archivi\BackUp\AnaBack.kvr" and then the working
// copy in its place; both copies land whole or not at all, so a crash at any moment leaves the
// old or the new registry, never a half-copied one. Discarding leaves the registry untouched.

#include <memory>

#include "base/paths.h"
#include "db/database.h"

namespace kvr {

class RegistroLavoro {
  public:
    // Copies the registry to a fresh working copy (a stale one, left by an earlier run, is
    // deleted first) and opens it.
    static std::unique_ptr<RegistroLavoro> apri(const AppPaths& paths, const DbKey& key,
                                                Status* status);
    // A working copy neither saved nor discarded is discarded.
    ~RegistroLavoro();

    // The working copy's database; only while aperto().
    Database& database() { return *db_; }
    // False once the working copy could not be opened again after a failed save.
    bool aperto() const { return db_ != nullptr; }

    // Backup of the registry, then the working copy in its place; the working copy is gone
    // afterwards. On a failure the registry is as it was and the working copy stays open.
    Status salva();
    // Closes and deletes the working copy; the registry is untouched.
    void scarta();

  private:
    RegistroLavoro(AppPaths paths, DbKey key, std::unique_ptr<Database> db)
        : paths_(std::move(paths)), key_(std::move(key)), db_(std::move(db)) {}
    Status reopen();

    AppPaths paths_;
    DbKey key_;
    std::unique_ptr<Database> db_;
    bool closed_ = false;
};

}  // namespace kvr
