#pragma once
// Which unit of which site a program folder is in the central store: a site name and a unit
// name, given at the first sync, and a random name of the folder itself, so that the store can
// tell a second folder that claims the same unit. Remembered in the data folder
// ("\Archivi\store.id", three KEY=value lines), which goes wherever the folder goes (a back-up,
// a new PC); written atomically.

#include <QString>
#include <optional>

#include "base/paths.h"
#include "base/status.h"

namespace kvr {

struct StoreIdentity {
    QString site;
    QString unit;
    QString folder;  // a UUID, made at the first sync

    bool operator==(const StoreIdentity&) const = default;
};

// The identity the folder remembers; nothing when it has none yet. A file that cannot be read or
// lacks a line gives its failure, naming it.
std::optional<StoreIdentity> readStoreIdentity(const AppPaths& paths, Status* status);
Status writeStoreIdentity(const AppPaths& paths, const StoreIdentity& identity);
Status forgetStoreIdentity(const AppPaths& paths);

// Why `name` cannot be a site's or a unit's name: nothing when it can (1 to 64 characters, no
// control character, not only spaces).
std::optional<QString> checkIdentityName(const QString& name);

// The identity of a sync: the one remembered, or, at the first sync, one made of `site` and
// `unit` (both given, or both empty) with a new folder name and written into the folder
// (`made` then says so). A site or unit given that differs from the remembered one, or none
// given at the first sync, is refused with a message for the command line in `problem`.
std::optional<StoreIdentity> resolveStoreIdentity(const AppPaths& paths, const QString& site,
                                                  const QString& unit, bool* made,
                                                  QString* problem);

}  // namespace kvr
