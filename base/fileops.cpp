/*
 * Wraps QFile and QSaveFile so each operation reports through Status. A copy streams into a
 * QSaveFile that replaces the target only on commit, and a rewrite uses a QSaveFile the same way.
 */
#include "base/fileops.h"

#include <QFile>
#include <QSaveFile>

namespace kvr {

Status copyFileAtomic(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return Status::fileFailure(source.exists() ? Code::File : Code::NotFound, from);
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return Status::fileFailure(Code::File, to, target.errorString());
    char chunk[64 * 1024];
    for (qint64 n; (n = source.read(chunk, sizeof chunk)) > 0;) {
        if (target.write(chunk, n) != n)
            return Status::fileFailure(Code::File, to, target.errorString());
    }
    // read returns -1 on failure as well as 0 at the end, so the error is checked after the loop;
    // returning before commit leaves the target untouched.
    if (source.error() != QFile::NoError)
        return Status::fileFailure(Code::File, from, source.errorString());
    if (!target.commit()) return Status::fileFailure(Code::File, to, target.errorString());
    return Status::ok();
}

Status writeFileAtomic(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::fileFailure(Code::File, path, file.errorString());
    return Status::ok();
}

Status removeFile(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.remove()) return Status::ok();
    return Status::fileFailure(Code::File, path, file.errorString());
}

}  // namespace kvr
