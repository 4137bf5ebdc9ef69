#pragma once
// The event report as the windows print it: today's events, the search result and the last
// events all go through stampaEventi(); the search window's STAMPA is one call.

#include <QString>
#include <functional>
#include <vector>

#include "base/ui/environment.h"
#include "events/eventreport.h"

namespace kvr {

// Prints `rows` as the event report titled `title` (a row of the language table, printed in
// capitals) with the lines of `criteria` under it, from the window `over` (see printReport).
// The rows are the report's own copy.
void stampaEventi(Environment& env, QWidget* over, const QString& title,
                  const QStringList& criteria, std::vector<EventReportRow> rows,
                  std::function<void(bool)> finished = {});

// The STAMPA of the event search window: prints every event of the search result file
// `resultFile` (the platform path of the window's result file) as "RICERCA EVENTI", in the
// window's order, with the lines of `criteria` (the search's, searchCriteriaLines) under the
// title. With no printer installed: "Nessuna stampante installata", then the offer of a PDF
// file. An empty result prints nothing; a result file that cannot be read is named in a
// message. The file is only read: a new search may start while the report is produced.
// `finished(printed)` runs when the command is over, whatever the outcome, while `over` exists.
void printSearchResult(Environment& env, QWidget* over, const QString& resultFile,
                       const QStringList& criteria, std::function<void(bool)> finished = {});

}  // namespace kvr
