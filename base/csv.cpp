/*
 * Quotes and joins CSV fields. needsQuotes decides for each field, appendCsvField writes it plain
 * or quoted, and csvRecord joins a list with commas after turning each text into UTF-8.
 */
#include "base/csv.h"

namespace kvr {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool needsQuotes(QByteArrayView field) {
    for (const char c : field)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    return !field.isEmpty() && (isBlank(field.front()) || isBlank(field.back()));
}

}  // namespace

void appendCsvField(QByteArray& out, QByteArrayView field) {
    if (!needsQuotes(field)) {
        out.append(field);
        return;
    }
    out.append('"');
    for (const char c : field) {
        // Each quote is doubled: a"b is written as "a""b".
        if (c == '"') out.append('"');
        out.append(c);
    }
    out.append('"');
}

QByteArray csvRecord(const QStringList& fields) {
    QByteArray record;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) record.append(',');
        appendCsvField(record, fields[i].toUtf8());
    }
    return record;
}

}  // namespace kvr
