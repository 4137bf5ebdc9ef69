#include "base/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kvr {

QString dayFilePath(const QString& key) {
    return QStringLiteral("\\Archivi\\Eventi_") + key + QStringLiteral(".kvr");
}

QStringView manualFile(int lingua) {
    switch (lingua) {
        case 1: return kManualeItaliano;
        case 2: return kManualeFrancese;
        default: return kManualeInglese;
    }
}

AppPaths::AppPaths(QString programDir) : programDir_(QDir::cleanPath(std::move(programDir))) {}

QString AppPaths::path(QStringView relative) const {
    QString current = programDir_;
    const auto parts =
        relative.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    for (const QStringView part : parts) {
        const QString given = part.toString();
        QString chosen = given;
        if (!QFileInfo::exists(current + QLatin1Char('/') + given)) {
            const QStringList entries = QDir(current).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& entry : entries) {
                if (entry.compare(given, Qt::CaseInsensitive) == 0) {
                    chosen = entry;
                    break;
                }
            }
        }
        current += QLatin1Char('/') + chosen;
    }
    return current;
}

bool AppPaths::exists(QStringView relative) const {
    return QFileInfo::exists(path(relative));
}

}  // namespace kvr
