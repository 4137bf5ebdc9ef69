#pragma once
// The tables of the central store and their version. `kvr220-cli store init` makes them in an
// empty database and brings an older store up to this program's version; every other use of
// the store first checks that its version is this program's.
//
//   kvr220_schema    one row: the version of the tables
//   kvr220_unit      one row per unit: its site and name, and the folder that feeds it
//   kvr220_day_file  how far each day file of each unit has been taken (row id and that row's
//                    event), written in the transaction that takes the rows
//   kvr220_event     the events, one row per event of a unit (the one-event rule is its unique
//                    key), partitioned by month, indexed for one unit and for one user over days
//   kvr220_user      each unit's user registry as its folder last had it
//   kvr220_registry  the digest of the registry last mirrored for each unit
//   kvr220_events    the view for reports and any SQL client: site, unit, day, time,
//                    user_number, surname, name, user_disabled, channel, channel_disabled

#include "base/status.h"

namespace kvr {

class StoreConnection;

inline constexpr int kStoreSchemaVersion = 1;

// Makes or upgrades the store's tables, in one transaction that other programs wait for. `found`
// receives the version that was there (0: none). A store of a newer version is refused, and left
// as it is.
Status initStore(StoreConnection& store, int* found);

// Whether the store's tables are of this program's version: a missing or older one asks for
// `store init`, a newer one is refused; either way in one line naming the server.
Status checkStoreSchema(StoreConnection& store);

}  // namespace kvr
