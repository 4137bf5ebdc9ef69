#pragma once
// Every file of the program lives under the program's folder, named by a fixed relative path
// written with "\" separators ("\Archivi\Anagrafico.kvr"). File and folder names are compared
// without regard to case, as on the system the data files come from: "\Archivi\BackUp" and
// "\Archivi\Backup" are the same folder.

#include <QString>
#include <QStringView>

namespace kvr {

class AppPaths {
  public:
    explicit AppPaths(QString programDir);

    const QString& programDir() const { return programDir_; }

    // The platform path of a relative path such as "\Archivi\Eventiorg.kvr". Each component
    // takes the spelling of an existing entry that matches it without regard to case; a
    // component with no such entry keeps the spelling given.
    QString path(QStringView relative) const;

    bool exists(QStringView relative) const;

  private:
    QString programDir_;
};

}  // namespace kvr
