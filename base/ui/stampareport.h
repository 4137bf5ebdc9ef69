#pragma once
// Printing a report from a window: on the printer chosen in the settings or into a PDF file the
// operator names, when the settings choose the PDF file in the printer's place, when there is no
// printer, or when the printer cannot take the report. The report is laid out on a worker
// thread, page after page straight into the printer's spool or the file, while the windows stay
// responsive; "Stampa in corso" stands over the window meanwhile, with the rows laid out and a
// button that stops the report.
//
// A print command of a window runs:
//   1. printerPresent(): with no printer to print on, "Nessuna stampante installata";
//   2. its own check of the data (an empty list prints nothing);
//   3. printReport() with the rows read: the layout gets its own copy of them.

#include <QString>
#include <functional>

#include "base/report.h"
#include "base/ui/environment.h"

namespace kvr {

// Lays a report out on a device and ends the document; runs on a worker thread, so it owns
// everything it reads.
using ReportLayout = std::function<Status(ReportDevice&, ReportControl&)>;

// False, after the message "Nessuna stampante installata", when there is no printer to print
// on: the settings hold none (PRN -1) or the system has none installed. True when the settings
// choose the PDF file.
bool printerPresent(Environment& env, QWidget* over);

// Prints a report of `rows` rows on the program's printer. Whenever it cannot go to a printer
// the operator is offered a PDF file instead (`title` names the file proposed):
//   - the settings choose the PDF file: only its name is asked;
//   - no printer (see printerPresent): "Salvare la stampa in un file PDF ?";
//   - the printer is not installed any more, or refuses the job: what it said, then the same
//     question; the whole report then goes into the file.
// The name gets the suffix ".pdf" when it lacks it, and a file of the name that results is
// replaced only after a Yes. A file that cannot be written is named; a stopped report prints
// nothing. `finished(printed)` runs on the interface thread once it is all over, whatever the
// outcome, unless `over` is gone.
void printReport(Environment& env, QWidget* over, const QString& title, int rows,
                  ReportLayout layout, std::function<void(bool)> finished = {});

// The same into the PDF file `path`, without asking. A path without the suffix ".pdf" gets it,
// so that a report never takes the place of a data file.
void printReportPdf(Environment& env, QWidget* over, const QString& path, int rows,
                     ReportLayout layout, std::function<void(bool)> finished = {});

// The reports being produced now.
int stampeInCorso();

}  // namespace kvr
