#pragma once
// The texts of messages that name a file.

#include <QString>
#include <QStringView>

namespace kvr {

// A message naming a file or folder: `riga`, the path (in the system's spelling) on a line of its
// own, then `seguito` on the next line when given.
QString MessaggioPercorso(const QString& riga, const QString& path, const QString& seguito = {});

// The message of a file that could not be written (made, replaced): "Impossibile scrivere il
// file:", the path on a line of its own, then `reason`, the system's word on why, when given.
QString fileNotWrittenMessage(const QString& path, const QString& reason = {});

// The message of a file that is missing, damaged or refused a read or write: the first line of
// the language table's "File mancante o danneggiato!" message, then `file` (what names it) after
// `separator`, a line end unless the text must stay on one line (a status-bar panel).
QString damagedFileMessage(const QString& file, QStringView separator = u"\r\n");

}  // namespace kvr
