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

// Writes the rows of `reader` to `target`. A failure to write gives Code::File with the file in
// file() and the system's (or the workbook library's) description in detail(); a failure to
// read the result gives the result file's own failure; a stop gives Code::Cancelled. An
// existing `target` that is read-only is refused before anything is written.
Status exportRows(ResultReader& reader, const QString& target, FormatoEsportazione format,
                  const ExportTexts& texts, const ExportCallbacks& callbacks = {});

// The same from the result file at `resultFile`.
Status exportResult(const QString& resultFile, const DbKey& key, const QString& target,
                    FormatoEsportazione format, const ExportTexts& texts,
                    const ExportCallbacks& callbacks = {});

}  // namespace kvr
