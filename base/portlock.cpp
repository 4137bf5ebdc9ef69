#include "base/portlock.h"

#include <QThread>

#include "base/lingua.h"

namespace kvr {

namespace {
constexpr int kNamingMs = 100;
}  // namespace

PortLock::PortLock(const AppPaths& paths)
    : folder_(paths), path_(paths.path(kPortLock)), lock_(path_) {
    // A holder may run for months: its lock is never taken for old, only for a process gone.
    lock_.setStaleLockTime(0);
}

Status PortLock::take() {
    if (lock_.isLocked() || lock_.tryLock(0)) return Status::ok();
    if (lock_.error() == QLockFile::LockFailedError) {
        // A holder writes its name right after making the file: give it that moment. A lock
        // that names nobody even then is no lock file (a folder in its place, say).
        bool named = bool(holder());
        if (!named) {
            QThread::msleep(kNamingMs);
            named = bool(holder());
        }
        if (named) return Status(Code::Refused, QStringLiteral("locked: ") + path_);
    }
    return Status::fileFailure(Code::File, path_);
}

std::optional<LockHolder> PortLock::holder() const {
    LockHolder h;
    if (!lock_.getLockInfo(&h.pid, &h.host, &h.program)) return std::nullopt;
    return h;
}

QString lockHeldMessage(const LockHolder& holder) {
    return L(u"Porta seriale e archivi in uso da parte del programma %1 (processo %2, computer %3).")
        .arg(holder.program, QString::number(holder.pid), holder.host);
}

}  // namespace kvr
