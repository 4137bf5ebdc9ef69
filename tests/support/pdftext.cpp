/*
 * Runs poppler's pdftotext with -layout, writing to standard output ("-").
 */
#include "support/pdftext.h"

#include <QProcess>
#include <QStandardPaths>

namespace kvr::test {

bool canReadPdf() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A run that has not finished within 20 s yields an empty string.
    if (!p.waitForFinished(20000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace kvr::test
