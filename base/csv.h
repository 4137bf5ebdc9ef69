#pragma once
// Comma-separated values as RFC 4180 writes them, for the export of a search and the command
// line's user list. A field is written as it is, or in double quotes with every quote inside
// doubled when it holds a comma, a double quote, a CR or an LF, or begins or ends with a space or
// a tab (which a reader might otherwise trim). Texts are UTF-8: the characters looked for are
// ASCII, which no other character's bytes contain.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace kvr {

// The end of every line of a CSV file.
inline constexpr char kCsvLineEnd[] = "\r\n";

// Appends one field to `out`.
void appendCsvField(QByteArray& out, QByteArrayView field);

// One record: the fields, separated by commas, without a line end.
QByteArray csvRecord(const QStringList& fields);

}  // namespace kvr
