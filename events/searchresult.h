#pragma once
// The result of an event search as the search window keeps it: a file made from the template
// "\Archivi\Eventitmp.kvr", table Eventi with each event's user names beside it.

#include <QString>
#include <vector>

#include "db/database.h"
#include "events/eventreport.h"

namespace kvr {

// Every event of the result file at `path`, from the first to the last in the search window's
// order (by DataOrd, then Ora). A missing or unreadable file gives its failure, naming it; the
// file is only read.
std::vector<EventReportRow> readSearchResult(const QString& path, const DbKey& key,
                                             Status* status);

}  // namespace kvr
