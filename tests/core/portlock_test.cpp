// One owner of the port and the day files: the second program learns who holds them, and a
// lock left by a process that is gone is taken over.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSysInfo>

#include "operations/avvio.h"
#include "base/lingua.h"
#include "base/portlock.h"
#include "support/support.h"

namespace kvr {
namespace {

// The process id of a process that has ended.
qint64 deadPid() {
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForFinished();
    return p.processId() > 0 ? p.processId() : 999999;
}

TEST(PortLock, TheSecondOwnerIsRefusedAndToldWhoHoldsIt) {
    test::coreApplication();
    test::TempProgramDir dir;
    PortLock first(dir.paths());
    ASSERT_TRUE(first.take());
    EXPECT_TRUE(first.take());  // taking it again is no conflict with itself

    PortLock second(dir.paths());
    EXPECT_EQ(second.take().code(), Code::Refused);
    const std::optional<LockHolder> holder = second.holder();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, QCoreApplication::applicationPid());
    EXPECT_EQ(holder->host, QSysInfo::machineHostName());
    EXPECT_FALSE(holder->program.isEmpty());

    // The window program's state carries the message in the program's language.
    Lingua().CaricaLingua(kInglese);
    ProgramState stato;
    takePortLock(second, stato);
    EXPECT_EQ(stato.portUnavailable,
              QStringLiteral("Serial port and archives in use by the program %1 (process %2, "
                             "computer %3).")
                  .arg(holder->program)
                  .arg(holder->pid)
                  .arg(holder->host));

    first.release();
    EXPECT_TRUE(second.take());
    takePortLock(second, stato);
    EXPECT_TRUE(stato.portUnavailable.isEmpty());
}

TEST(PortLock, ALockLeftByAProcessThatIsGoneIsTakenOver) {
    test::coreApplication();
    test::TempProgramDir dir;
    dir.writeFile(kPortLock, QByteArray::number(deadPid()) + "\nkvr220\n" +
                                 QSysInfo::machineHostName().toUtf8() + "\n");
    PortLock lock(dir.paths());
    EXPECT_TRUE(lock.take());
    EXPECT_EQ(lock.holder()->pid, QCoreApplication::applicationPid());
}

TEST(PortLock, AFolderThatRefusesTheLockFileIsNamed) {
    test::coreApplication();
    test::TempProgramDir dir;
    // A folder where the lock file belongs: it can be neither made nor read.
    QDir().mkpath(dir.path(kPortLock));
    PortLock lock(dir.paths());
    const Status s = lock.take();
    EXPECT_EQ(s.code(), Code::File);
    EXPECT_EQ(s.file(), dir.path(kPortLock));
    ProgramState stato;
    takePortLock(lock, stato);
    EXPECT_TRUE(stato.portUnavailable.contains(dir.path(kPortLock)));
}

}  // namespace
}  // namespace kvr
