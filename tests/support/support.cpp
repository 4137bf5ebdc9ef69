/*
 * Shared test helpers: a single QCoreApplication created on first use, and a temporary program
 * folder with an Archivi subfolder for reading and writing files and polling for work files.
 */
#include "support/support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace kvr::test {

QCoreApplication& coreApplication() {
    // The arguments are static because QCoreApplication keeps references to argc and argv for as
    // long as it exists.
    static int argc = 1;
    static char name[] = "kvr_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

TempProgramDir::TempProgramDir() {
    QDir(dir_.path()).mkpath(QStringLiteral("Archivi"));
}

void TempProgramDir::writeFile(QStringView relative, const QByteArray& bytes) const {
    const QString target = path(relative);
    QDir().mkpath(QFileInfo(target).path());
    QFile f(target);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

QByteArray TempProgramDir::readFile(QStringView relative) const {
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList TempProgramDir::workFiles() const {
    QStringList names;
    // Hidden files are listed too. Only names that parseWorkFileName accepts are kept.
    for (const QString& name : QDir(path(kArchivi)).entryList(QDir::Files | QDir::Hidden))
        if (parseWorkFileName(name)) names << name;
    return names;
}

bool TempProgramDir::hasWorkFile(WorkFileKind kind, qint64 pid, int ms) const {
    const QDeadlineTimer deadline(ms);
    for (;;) {
        for (const QString& name : workFiles()) {
            const std::optional<WorkFileName> w = parseWorkFileName(name);
            // Dereferencing is sound because workFiles() returns only names that parse. The folder
            // is checked at least once even with `ms` 0, then again every 200 µs until the
            // deadline.
            if (w->kind == kind && w->pid == pid) return true;
        }
        if (deadline.hasExpired()) return false;
        QThread::usleep(200);
    }
}

}  // namespace kvr::test
