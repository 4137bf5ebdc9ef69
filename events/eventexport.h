#pragma once
// The export of the search result to a file: a workbook (.xlsx) with one sheet, or comma-
// separated values (.csv, UTF-8). Without a window: the search window runs it on a thread of
// its own, a command-line program can call it as it is.
//
// Whatever the format, the file is written beside its place under a temporary name and put in
// place only when complete: an export that fails or is stopped leaves the file that was there
// byte for byte. Every value is written as the text stored ("0007" stays "0007").

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "base/paths.h"
#include "base/status.h"
#include "db/dbkey.h"

namespace kvr {

class ResultReader;

enum class FormatoEsportazione { Xlsx, Csv };

// The format a file name asks for by its extension (case not minded); nothing for another.
std::optional<FormatoEsportazione> formatOfName(const QString& path);

// The data rows a workbook's sheet has room for: its 1,048,576 rows less row 1, which holds the
// headings.
inline constexpr qint64 kMaxWorkbookRows = 1048575;

// Whether `rows` data rows fit into one file of `format`: a CSV file takes any number, a
// workbook at most kMaxWorkbookRows. A window or a command asks before it starts an export, so
// that a result too large is told at once rather than after every row was written.
bool rowsFit(FormatoEsportazione format, qint64 rows);

// What a window or a command says of a result of `rows` rows that a workbook cannot hold: the
// limit, and what to do instead (a CSV file, or a narrower search).
QString tooManyRowsMessage(qint64 rows);

struct ExportTexts {
    QString sheetName;     // the worksheet's name (workbook only)
    QStringList headings;  // the first row: one heading per column
};

struct ExportCallbacks {
    // Called with (0, total) as the rows start and then as they are written, on the exporting
    // thread.
    std::function<void(qint64 written, qint64 total)> progress;
    // Asked between rows: true stops the export, which then leaves no file behind.
    std::function<bool()> cancelled;
};

// Writes the rows of `reader` to `target`. A failure to write gives Code::File with `target` in
// file() and the system's (or the workbook library's) description in reason(); a failure to
// read the result gives the result file's own failure; a stop gives Code::Cancelled. An
// existing `target` that is read-only, and a result with more rows than the format takes
// (rowsFit), are refused before anything is written.
Status exportRows(ResultReader& reader, const QString& target, FormatoEsportazione format,
                  const ExportTexts& texts, const ExportCallbacks& callbacks = {});

// The same from the result file at `resultFile`.
Status exportResult(const QString& resultFile, const DbKey& key, const QString& target,
                    FormatoEsportazione format, const ExportTexts& texts,
                    const ExportCallbacks& callbacks = {});

}  // namespace kvr
