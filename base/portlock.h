#pragma once
// One owner of the serial port and the day files at a time. The window program and the command
// line program both talk to the unit and append to the day files; two of them at once would
// fight over the line and each would take the other's answers. Whoever works with the port or
// writes day files first takes the lock, a file "\Archivi\kvr220.lock" that names its holder
// (process id, computer and program); the second one learns who holds it and stays off the line.
//
// The lock is the system's (QLockFile): it lasts while the holder runs and goes with it, and the
// lock of a process that is gone (a crash, a power loss) is taken over.

#include <QLockFile>
#include <QString>
#include <optional>

#include "base/paths.h"
#include "base/status.h"

namespace kvr {

// Who holds the lock.
struct LockHolder {
    qint64 pid = 0;
    QString host;
    QString program;
};

class PortLock {
  public:
    explicit PortLock(const AppPaths& paths);
    // Released when the lock goes.
    ~PortLock() = default;
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Takes the lock without waiting for a holder to end. Ok when taken (or already held by
    // this object); Refused when another process holds it (holder() says who); File when the
    // lock file cannot be made (a data folder that refuses writes), naming it.
    Status take();
    bool held() const { return lock_.isLocked(); }
    void release() { lock_.unlock(); }

    // The holder named in the lock file; nothing when there is no readable lock.
    std::optional<LockHolder> holder() const;
    const QString& path() const { return path_; }
    // The program folder whose data folder the lock is for.
    const AppPaths& folder() const { return folder_; }

  private:
    AppPaths folder_;
    QString path_;
    QLockFile lock_;
};

// The message for a lock held by `holder`, in the program's language.
QString lockHeldMessage(const LockHolder& holder);

}  // namespace kvr
