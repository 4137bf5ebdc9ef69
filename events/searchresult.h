#pragma once
// The result of the event search: a work file of the search's own (base/workfiles.h), made
// afresh from its template for every search, filled by the search, then read by the grid, the
// report and the export.
//
// The search only ever appends to a fresh table, so the rows' ids run 1, 2, 3 ... in the order
// the rows were found (days in order, then each day file's own order): row i (from 0) is row id
// i + 1. Readers use that to reach any row through the table's b-tree and to count the rows
// with one lookup, never reading the file whole.

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "base/paths.h"
#include "base/status.h"
#include "db/database.h"
#include "db/preparedstatement.h"
#include "events/eventreport.h"

namespace kvr {

// The fields of a result row, in the order the grid, the report and the export show them.
inline constexpr int kResultColumns = 8;
inline constexpr std::array<const char16_t*, kResultColumns> kResultFields = {
    u"NumUte", u"Cognome", u"Nome", u"AbUte", u"Canale", u"AbCh", u"Data", u"Ora"};

// The column's heading in the current language ("Numero Utente" ... "Ora"); the sixth is
// "CH" and "Disabilitato" joined by one space.
QString resultHeading(int column);
QStringList resultHeadings();

// Deletes the result file at `file` (a platform path) and makes it again from the template of
// the data folder (remade when missing).
Status resetResultFile(const AppPaths& paths, const DbKey& key, const QString& file);

// A read-only view of the result file.
class ResultReader {
  public:
    // The result file at `file`; nothing when it cannot be opened, `status` saying why, naming
    // it.
    static std::unique_ptr<ResultReader> open(const QString& file, const DbKey& key,
                                              Status* status);

    // The number of rows (one lookup, whatever the size).
    qint64 count() const { return count_; }

    // Reads up to `n` rows from row `first` (from 0), each as its kResultColumns texts in
    // column order, into `rows` (replacing what it held).
    Status read(qint64 first, int n, std::vector<std::array<QString, kResultColumns>>* rows);

    // The numbers (from 0) of every row in the order of `column` (0 to kResultColumns - 1),
    // ascending or descending, into `rows`. Rows of one value keep the file's order, which is
    // time order. A date compares as its day and then its time (the latest event is first when
    // descending), names compare without regard to case (ASCII letters), the other fields as
    // their text. The file is only read; what its rows need is 8 bytes each.
    Status order(int column, Qt::SortOrder order, std::vector<qint64>* rows);
    // Reads the rows numbered `numbers` (from 0), in that order, into `rows`.
    Status read(std::span<const qint64> numbers,
                std::vector<std::array<QString, kResultColumns>>* rows);

    // Every row in order, each as its texts in column order (kResultColumns; with the site and
    // the unit in front when the result is a search of the central store): next() moves, text()
    // reads (valid until the next move).
    std::unique_ptr<PreparedStatement> scan(Status* status);

    // Whether each row has the site and the unit of its event in front (a search of the
    // central store's, which makes the result with columns Sito and Unita).
    bool hasPlaces() const { return places_; }

    Database& database() { return *db_; }

  private:
    explicit ResultReader(std::unique_ptr<Database> db) : db_(std::move(db)) {}
    std::unique_ptr<Database> db_;
    qint64 count_ = 0;
    bool places_ = false;
};

// Every event of the result file at `path`, for a report: in the grid's order (the order the
// search found them). A missing or unreadable file gives its failure, naming it; the file is
// only read.
std::vector<EventReportRow> readSearchResult(const QString& path, const DbKey& key,
                                             Status* status);

}  // namespace kvr
