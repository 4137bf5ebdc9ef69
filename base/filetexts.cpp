/*
 * Builds the texts of messages that name files, read through the language table, with their lines
 * joined by CR LF.
 */
#include "base/filetexts.h"

#include <QDir>

#include "base/lingua.h"

namespace kvr {

QString MessaggioPercorso(const QString& riga, const QString& path, const QString& seguito) {
    QString testo = riga + QStringLiteral("\r\n") + QDir::toNativeSeparators(path);
    if (!seguito.isEmpty()) testo += QStringLiteral("\r\n") + seguito;
    return testo;
}

QString fileNotWrittenMessage(const QString& path, const QString& reason) {
    return MessaggioPercorso(L(u"Impossibile scrivere il file:"), path, reason);
}

QString damagedFileMessage(const QString& file, QStringView separator) {
    const QString message = L("File mancante o danneggiato!\r\nRieseguire l'installazione!");
    // Only the translated message's first line, the part before the first CR LF, is kept; the
    // reinstall line is dropped.
    return message.section(QStringLiteral("\r\n"), 0, 0) + separator.toString() + file;
}

}  // namespace kvr
