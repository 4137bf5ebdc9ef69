#pragma once
// Fixtures shared by the tests.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "shell/paths.h"

namespace kvr::test {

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
