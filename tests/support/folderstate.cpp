/*
 * Walks every entry under a folder, hidden and system ones included, through all subfolders, and
 * writes one line for each. The lines are then sorted, so two snapshots are equal exactly when
 * nothing they record has changed.
 */
#include "support/folderstate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kvr::test {

QStringList folderState(const QString& folder) {
    QStringList lines;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString relative = root.relativeFilePath(info.filePath());
        if (info.isDir()) {
            // A file made and removed again still changes its folder's time.
            lines << relative + QStringLiteral("/ ") +
                         QString::number(info.lastModified().toMSecsSinceEpoch());
            continue;
        }
        QFile file(info.filePath());
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // A file that cannot be opened still gets a line, with the hash of no bytes, so its size
        // and time are still compared.
        if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(relative)
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch())
                     .arg(QString::fromLatin1(hash.result().toHex()));
    }
    // QDirIterator has no fixed order, so sorting makes two lists comparable.
    lines.sort();
    return lines;
}

}  // namespace kvr::test
