#include "base/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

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

AppPaths::AppPaths(QString programDir) : AppPaths(programDir, programDir) {}

AppPaths::AppPaths(QString programDir, QString installedDir)
    : programDir_(QDir::cleanPath(std::move(programDir))),
      installedDir_(QDir::cleanPath(std::move(installedDir))),
      workFileOwner_(QCoreApplication::applicationPid()) {}

AppPaths AppPaths::locate(const QString& executableDir, const QString& folderOption,
                          const QString& installedRelative) {
    const QString installed = QDir(executableDir).absoluteFilePath(installedRelative);
    const bool isInstalled = !installedRelative.isEmpty() && QFileInfo(installed).isDir();
    const QString installedDir = isInstalled ? installed : executableDir;
    if (!folderOption.isEmpty()) return AppPaths(QDir(folderOption).absolutePath(), installedDir);
    if (!isInstalled && QFileInfo(executableDir).isWritable())
        return AppPaths(executableDir, installedDir);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return AppPaths(home + QStringLiteral("/kvr220"), installedDir);
}

namespace {

QString resolve(const QString& root, QStringView relative) {
    QString current = root;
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

}  // namespace

QString AppPaths::path(QStringView relative) const {
    return resolve(programDir_, relative);
}

QString AppPaths::installed(QStringView relative) const {
    return resolve(installedDir_, relative);
}

bool AppPaths::exists(QStringView relative) const {
    return QFileInfo::exists(path(relative));
}

}  // namespace kvr
