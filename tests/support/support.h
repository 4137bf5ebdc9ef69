#pragma once
// Fixtures shared by the tests.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "base/paths.h"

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

  private:
    QTemporaryDir dir_;
};

}  // namespace kvr::test
