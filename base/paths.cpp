/*
 * Turns the program's fixed relative names, written with "\" separators, into platform paths under
 * a data root and an installed root, matching each component to an existing entry without regard
 * to case. AppPaths::locate picks the data root from the folder option, the executable's folder or
 * the user's data location. It then asks whether a root that holds data can be written, and if not
 * switches the paths to consultation with a per-user work folder. holdsData and exists test a
 * folder through a throwaway AppPaths built on it.
 */
#include "base/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace kvr {

QString dayFilePath(const QString& key) {
    // Relative, for path() to resolve: key "K" gives "\Archivi\Eventi_K.kvr".
    return QStringLiteral("\\Archivi\\Eventi_") + key + QStringLiteral(".kvr");
}

QStringView manualFile(int lingua) {
    // Zero, negative and out-of-range values all fall to English.
    switch (lingua) {
        case 1: return kManualeItaliano;
        case 2: return kManualeFrancese;
        default: return kManualeInglese;
    }
}

// Both roots are the same folder, so separate() is false.
AppPaths::AppPaths(QString programDir) : AppPaths(programDir, programDir) {}

AppPaths::AppPaths(QString programDir, QString installedDir)
    : programDir_(QDir::cleanPath(std::move(programDir))),
      installedDir_(QDir::cleanPath(std::move(installedDir))),
      workFileOwner_(QCoreApplication::applicationPid()) {}

bool canWriteIn(const QString& folder) {
    // Removed again when the probe goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.kvr220-probe-XXXXXX"));
    return probe.open();
}

AppPaths AppPaths::locate(const QString& executableDir, const QString& folderOption,
                          const QString& installedRelative, const WriteProbe& canWrite) {
    const QString installed = QDir(executableDir).absoluteFilePath(installedRelative);
    // The emptiness test keeps a portable copy from counting as installed when no installed path
    // is given.
    const bool isInstalled = !installedRelative.isEmpty() && QFileInfo(installed).isDir();
    const QString installedDir = isInstalled ? installed : executableDir;
    QString folder;
    if (!folderOption.isEmpty())
        folder = QDir(folderOption).absolutePath();
    else if (!isInstalled && (holdsData(executableDir) || canWrite(executableDir)))
        folder = executableDir;
    else
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/kvr220");
    AppPaths paths(folder, installedDir);
    // The data folder when there is one, else the folder it would be made in.
    const QString data = paths.path(kArchivi);
    // An unwritable folder with no data is returned as it is; only one that holds data goes to
    // consultation.
    if (holdsData(folder) && !canWrite(QFileInfo(data).isDir() ? data : paths.programDir()))
        paths.consultOnly(userWorkFolder());
    return paths;
}

bool AppPaths::holdsData(const QString& folder) {
    const AppPaths paths(folder);
    if (paths.exists(kImpostazioni) || paths.exists(kAnagrafico)) return true;
    // Name filters match without regard to case unless told otherwise.
    const QDir data(paths.path(kArchivi));
    // QDir::Files leaves out folders with such names, and the pattern never matches the templates
    // ("Eventiorg.kvr" has no underscore).
    return !data.entryList({QStringLiteral("Eventi_*.kvr")}, QDir::Files).isEmpty();
}

QString AppPaths::userWorkFolder() {
    // Asked directly rather than through QStandardPaths, which warns on standard error when
    // there is no runtime folder (a service's or cron's user) and makes one in /tmp.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder must exist and be writable; otherwise the cache location is used.
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return QDir::cleanPath(runtime) + QStringLiteral("/kvr220");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/kvr220");
}

QString AppPaths::workFolder() const {
    return consultation() ? workFolder_ : path(kArchivi);
}

namespace {

QString resolve(const QString& root, QStringView relative) {
    QString current = root;
    const auto parts =
        relative.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    for (const QStringView part : parts) {
        const QString given = part.toString();
        QString chosen = given;
        // An exact spelling skips the listing; among entries that differ only in case, the first
        // listed wins; under a missing folder nothing is listed and every later component keeps
        // its spelling.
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
        // Root "/d" with "\Archivi\BackUp\AnaBack.kvr", where only "Archivi/Backup" exists, gives
        // "/d/Archivi/Backup/AnaBack.kvr".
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
    // A file spelled with other case counts as existing, because the resolved path is what is
    // tested.
    return QFileInfo::exists(path(relative));
}

}  // namespace kvr
