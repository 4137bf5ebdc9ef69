#pragma once
// The last N events of a day: what the report of the last events prints, and what today's
// events show. "Last" follows the day's order: by date and time as text, events of the same
// second in the order they were stored.

#include <QString>
#include <vector>

#include "base/paths.h"
#include "db/database.h"
#include "events/eventreport.h"
#include "events/registrysnapshot.h"

namespace kvr {

// The last `n` events of the day file `day`, oldest first, without names. Reads only them,
// backwards through the date and time index, however long the day.
std::vector<EventReportRow> readLastEvents(Database& day, int n, Status* status);

// The count typed by the operator (digits only): 0 for an empty text or only zeros; a number
// too large for 32 bits counts as larger than any day, never as an error.
int lastEventsCount(const QString& digits);

class LastEvents {
  public:
    LastEvents(AppPaths paths, DbKey key);

    // Takes the window's registry snapshot, a work file of its own, and reads the names from it.
    Status open() { return snapshot_.take(); }
    // Deletes the snapshot. Idempotent.
    void close() { snapshot_.drop(); }

    // The last `n` events of the day `dayKey` (DD-MM-YYYY), oldest first, each with its user's
    // surname and first name (blank for a number not in the registry). None when the day has no
    // file; a file that cannot be read gives its failure, naming it. The file is only read.
    std::vector<EventReportRow> last(const QString& dayKey, int n, Status* status) const;

  private:
    AppPaths paths_;
    DbKey key_;
    RegistrySnapshot snapshot_;
};

}  // namespace kvr
