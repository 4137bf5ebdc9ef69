#pragma once
// What a folder holds, to show that a program left it exactly as it was: every file and folder
// under it with its size, time and a hash of its bytes. Works the same for the superuser, whom
// a read-only mode does not stop from writing.

#include <QString>
#include <QStringList>

namespace kvr::test {

// One line per entry under `folder`, sorted: "relative/path size modified-ms sha1" for a file,
// "relative/path/ modified-ms" for a folder (whose time changes when a file is made or removed
// in it).
QStringList folderState(const QString& folder);

}  // namespace kvr::test
