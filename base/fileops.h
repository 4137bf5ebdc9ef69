#pragma once
// File operations for files that must not be lost: a copy or a rewrite lands whole or not at
// all (written beside the target, flushed to disk, then renamed over it).

#include <QByteArray>
#include <QString>

#include "base/status.h"

namespace kvr {

// Copies `from` over `to` atomically: afterwards `to` is either its old self or a full copy.
[[nodiscard]] Status copyFileAtomic(const QString& from, const QString& to);

// Writes `bytes` as the whole content of `path`, atomically.
[[nodiscard]] Status writeFileAtomic(const QString& path, const QByteArray& bytes);

// Removes a file when it exists; a missing file is not an error.
Status removeFile(const QString& path);

}  // namespace kvr
