#pragma once
// A pseudo-terminal for tests of the real serial port: the test holds the master side, the code
// under test opens the slave device as its serial port.

#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace kvr::test {

class Pty {
  public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        if (const char* name = ::ptsname(master_)) slave_ = QString::fromLocal8Bit(name);
    }
    ~Pty() {
        if (master_ >= 0) ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Empty when the pseudo-terminal could not be made.
    const QString& slave() const { return slave_; }
    int master() const { return master_; }

  private:
    int master_ = -1;
    QString slave_;
};

}  // namespace kvr::test
