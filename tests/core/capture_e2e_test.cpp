// kvr220-cli capture end to end: live events from the kvr220-sim program stored as they come,
// through a restart of the unit's line, a stop by SIGTERM, and a second program that wants the
// port.

#include <signal.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QSysInfo>
#include <QThread>

#include "base/lingua.h"
#include "base/portlock.h"
#include "db/database.h"
#include "support/cliprogram.h"
#include "support/eventfiles.h"
#include "support/simprogram.h"
#include "support/support.h"

namespace kvr {
namespace {

using test::CliProgram;

class CaptureEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        test::coreApplication();
        Lingua().CaricaLingua(kItaliano);
        // The unit's terminal is reached through a link that a restarted simulator makes again.
        dir.writeFile(kPorte, "COM1=" + link().toLocal8Bit() + "\r\n");
        dir.writeFile(kImpostazioni,
                      "COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\n"
                      "NUMEVOD=25\r\nPRN=-1\r\n");
    }

    QString link() const { return dir.path(u"\\tty"); }

    std::unique_ptr<test::SimProgram> startUnit(const QStringList& options = {}) {
        auto sim = std::make_unique<test::SimProgram>(
            QStringList{"--language", "1", "--link", link()} + options);
        EXPECT_TRUE(sim->ok());
        return sim;
    }

    std::unique_ptr<CliProgram> startCapture(const QStringList& options = {}) {
        return std::make_unique<CliProgram>(
            QStringList{"--folder", dir.paths().programDir(), "capture"} + options);
    }

    // The users of today's day file, in the order stored.
    QStringList usersStored() const {
        return test::usersStored(dir.paths(), dbKey, QDate::currentDate());
    }

    const DbKey dbKey = DbKey::forPassphrase(DbKey::defaultPassphrase());
    test::TempProgramDir dir;
};

TEST_F(CaptureEndToEnd, StoresLiveLinesAndSurvivesARestartOfTheUnit) {
    auto sim = startUnit();
    auto capture = startCapture({"--check-interval", "1"});
    ASSERT_TRUE(capture->waitForOutput("KVR220: ON", 15000)) << capture->output().data();
    sim->command("event 0007 B 1");
    ASSERT_TRUE(capture->waitForOutput("UTENTE #0007 CANALE \"B Attivato", 10000));

    // The unit's line goes away and comes back on another terminal behind the same link.
    sim.reset();
    ASSERT_TRUE(capture->waitForOutput("KVR220: OFF", 15000)) << capture->output().data();
    sim = startUnit();
    ASSERT_TRUE(capture->waitForOutput("KVR220: ON", 20000, 2)) << capture->output().data();
    sim->command("event 0008 - 0");
    ASSERT_TRUE(capture->waitForOutput("UTENTE #0008 CODICE DISABILITATO", 10000));

    const CliProgram::Result r = capture->terminate();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(usersStored(), (QStringList{"0007", "0008"}));
    EXPECT_TRUE(r.out.contains(L(u"Cattura degli eventi terminata.").toUtf8()));
}

// Lines the unit has finished sending when the stop comes are stored, even those the capture
// has not read yet; a line still arriving is let end first.
TEST_F(CaptureEndToEnd, SigtermLosesNoCompleteLine) {
    const struct {
        const char* name;
        QString pieces;
        int events;
        bool heldStill;  // the capture reads nothing until the signal has come
        int waitMs;      // between the last line handed to the unit and the signal
    } cases[] = {
        {"twelve lines sent whole, none read before the stop", QStringLiteral("none"), 12, true, 0},
        // About a second for the line: the signal comes with a third of it on the wire.
        {"a line arriving in pieces", QStringLiteral("4-4:80"), 1, false, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
        QFile::remove(dir.path(dayFilePath(key)));
        auto sim = startUnit({"--pieces", c.pieces});
        auto capture = startCapture();
        ASSERT_TRUE(capture->waitForOutput("KVR220: ON", 15000)) << capture->output().data();
        if (c.heldStill) capture->send(SIGSTOP);
        QStringList users;
        for (int n = 1; n <= c.events; ++n) {
            users << QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
            sim->command("event " + users.last().toLatin1() + " A 1");
        }
        // The simulator hands what falls due to the terminal before it reads the next command:
        // after two answers the lines (or the first pieces) are on the wire.
        sim->status();
        sim->status();
        QThread::msleep(ulong(c.waitMs));
        const CliProgram::Result r = capture->terminate();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(usersStored(), users) << r.out.toStdString();
    }
}

TEST_F(CaptureEndToEnd, TheSecondOwnerOfThePortIsToldWhoHoldsIt) {
    auto sim = startUnit();
    auto capture = startCapture();
    ASSERT_TRUE(capture->waitForOutput("KVR220: ON", 15000)) << capture->output().data();
    const CliProgram::Result second =
        CliProgram::run({"--folder", dir.paths().programDir(), "download"},
                        {QStringLiteral("KVR220_PASSWORD=12345678")});
    EXPECT_EQ(second.exitCode, 1);
    LockHolder holder{capture->pid(), QSysInfo::machineHostName(), QStringLiteral("kvr220-cli")};
    EXPECT_EQ(QString::fromUtf8(second.err).trimmed(), lockHeldMessage(holder));
    // The capture goes on undisturbed.
    sim->command("event 0005 C 1");
    EXPECT_TRUE(capture->waitForOutput("UTENTE #0005", 10000));
    EXPECT_EQ(capture->terminate().exitCode, 0);
}

}  // namespace
}  // namespace kvr
