#include "support/support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kvr::test {

QCoreApplication& coreApplication() {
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

}  // namespace kvr::test
