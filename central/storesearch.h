#pragma once
// The event search over the central store: the criteria of the local search (days, a daily time
// window, a user, the two filters) over every unit of the store, or those of one site or one
// unit, into a result file of the searcher's own (a work file, base/workfiles.h) with the site
// and the unit of each event before the local result's columns. The printing, the export and
// the report read it as they read a local result (events/searchresult.h).

#include <QString>

#include "base/paths.h"
#include "base/status.h"
#include "db/dbkey.h"
#include "events/eventsearch.h"

namespace kvr {

class StoreConnection;

// Which units a store search covers: an empty name is any.
struct StoreScope {
    QString site;
    QString unit;
};

// Whether the user `numUte` is in the registry of a unit of `scope`.
Status storeHasUser(StoreConnection& store, const StoreScope& scope, const QString& numUte,
                    bool* known);

// Makes the result file `resultFile` afresh and fills it with the events of `scope` that meet
// `c`, in time order (by day and time, then site, unit and user), each with its user's names as
// its unit's registry has them. The store's tables must be of this program's version.
SearchOutcome runStoreSearch(StoreConnection& store, const DbKey& key, const SearchCriteria& c,
                             const StoreScope& scope, const QString& resultFile,
                             const SearchCallbacks& callbacks = {});

}  // namespace kvr
