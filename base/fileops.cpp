#include "base/fileops.h"

#include <QFile>
#include <QSaveFile>

namespace kvr {

Status copyFileAtomic(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return Status(source.exists() ? Code::Io : Code::NotFound, from);
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return Status(Code::Io, to + QStringLiteral(": ") + target.errorString());
    char chunk[64 * 1024];
    for (qint64 n; (n = source.read(chunk, sizeof chunk)) > 0;) {
        if (target.write(chunk, n) != n)
            return Status(Code::Io, to + QStringLiteral(": ") + target.errorString());
    }
    if (source.error() != QFile::NoError)
        return Status(Code::Io, from + QStringLiteral(": ") + source.errorString());
    if (!target.commit()) return Status(Code::Io, to + QStringLiteral(": ") + target.errorString());
    return Status::ok();
}

Status writeFileAtomic(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status(Code::Io, path + QStringLiteral(": ") + file.errorString());
    return Status::ok();
}

Status removeFile(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.remove()) return Status::ok();
    return Status(Code::Io, path + QStringLiteral(": ") + file.errorString());
}

}  // namespace kvr
