#pragma once
// Fixtures shared by the tests.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "base/paths.h"
#include "base/workfiles.h"

class QCoreApplication;

namespace kvr::test {

// The application object that tests of threaded code need for their event loop; made once.
QCoreApplication& coreApplication();

// A fresh, empty program folder with its data folder "Archivi", removed when the fixture ends.
class TempProgramDir {
  public:
    TempProgramDir();
    AppPaths paths() const { return AppPaths(dir_.path()); }
    QString path(QStringView relative) const { return paths().path(relative); }
    void writeFile(QStringView relative, const QByteArray& bytes) const;
    QByteArray readFile(QStringView relative) const;
    // The names of the work files in the data folder (base/workfiles.h), earlier versions'
    // included, sorted.
    QStringList workFiles() const;
    // Whether the data folder holds a work file of `kind` of process `pid`; waits up to `ms`
    // for one to appear.
    bool hasWorkFile(WorkFileKind kind, qint64 pid, int ms = 0) const;

  private:
    QTemporaryDir dir_;
};

}  // namespace kvr::test
