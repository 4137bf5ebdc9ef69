#pragma once
// The folder's user registry as the central store mirrors it: every field of table Utenti, the
// first row of each user number (as the event search names a number's user), in number order.
// Read on its own here, read-only, so that the store follows whatever reads the registry.

#include <QByteArray>
#include <array>
#include <vector>

#include "base/paths.h"
#include "base/status.h"
#include "db/dbkey.h"

namespace kvr {

// NumUte, UteAb, ChA, ChB, ChC, ChD, Cognome, Nome, Note, as UTF-8; a missing value is empty.
using RegistryUser = std::array<QByteArray, 9>;

// The users of the folder's registry; none when the folder has no registry. A registry that
// cannot be read gives its failure, naming it.
Status readRegistryUsers(const AppPaths& paths, const DbKey& key, std::vector<RegistryUser>* users);

}  // namespace kvr
