// kvr220-cli capture end to end: live events from the kvr220-sim program stored as they come,
// through a restart of the unit's line, a stop by SIGTERM, and a second program that wants the
// port; its lines in the journal; and `kvr220-cli status` watching it as a monitoring check does.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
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

    CliProgram::Result status(const QStringList& options = {}) const {
        return CliProgram::run(QStringList{"--folder", dir.paths().programDir(), "status"} +
                               options);
    }
    // `status --json`, its exit code in `code`.
    QJsonObject statusJson(int* code) const {
        const CliProgram::Result r = status({"--json"});
        *code = r.exitCode;
        return QJsonDocument::fromJson(r.out).object();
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

// Each exit code of `status` against a capture of the simulated unit, and what it reports.
TEST_F(CaptureEndToEnd, StatusGivesAMonitoringCheckItsExitCodes) {
    for (const QStringList& bad : {QStringList{"--max-silence", "0"},
                                   QStringList{"--max-silence", "ten"}, QStringList{"--verbose"}}) {
        SCOPED_TRACE(bad.join(u' ').toStdString());
        EXPECT_EQ(status(bad).exitCode, 2);
    }
    CliProgram::Result r = status();
    EXPECT_EQ(r.exitCode, 3) << "no capture ever ran here";
    EXPECT_TRUE(r.out.startsWith(L(u"Nessuna cattura in corso.").toUtf8())) << r.out.data();

    auto sim = startUnit();
    auto capture = startCapture({"--check-interval", "1"});
    ASSERT_TRUE(capture->waitForOutput("KVR220: ON", 15000)) << capture->output().data();
    int code = -1;
    QJsonObject s = statusJson(&code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(s.value(u"pid").toInteger(), capture->pid());
    EXPECT_EQ(s.value(u"connected"), QJsonValue(true));
    EXPECT_EQ(s.value(u"eventsToday"), QJsonValue(0));
    EXPECT_TRUE(s.value(u"lastEvent").isNull());

    sim->command("event 0007 B 1");
    ASSERT_TRUE(capture->waitForOutput("UTENTE #0007", 10000));
    s = statusJson(&code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(s.value(u"eventsToday"), QJsonValue(1));
    EXPECT_EQ(s.value(u"lastUser"), QJsonValue(QStringLiteral("0007")));
    EXPECT_TRUE(s.value(u"lastEvent").toString().contains(u"UTENTE #0007 CANALE"));
    r = status({"--max-silence", "5"});
    EXPECT_EQ(r.exitCode, 0) << "an event just stored";
    EXPECT_TRUE(r.out.contains(L(u"Eventi di oggi: %1").arg(1).toUtf8() + '\n')) << r.out.data();

    // The unit falls silent: the presence check loses it.
    sim->command("silent on");
    ASSERT_TRUE(capture->waitForOutput("KVR220: OFF", 15000)) << capture->output().data();
    s = statusJson(&code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(s.value(u"connected"), QJsonValue(false));
    EXPECT_EQ(s.value(u"status"), QJsonValue(QStringLiteral("not-connected")));
    sim->command("silent off");
    ASSERT_TRUE(capture->waitForOutput("KVR220: ON", 15000, 2)) << capture->output().data();
    EXPECT_EQ(status().exitCode, 0);

    // Stopped: no capture, and the folder's last event still told.
    EXPECT_EQ(capture->terminate().exitCode, 0);
    s = statusJson(&code);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(s.value(u"capturing"), QJsonValue(false));
    EXPECT_TRUE(s.value(u"pid").isNull());
    EXPECT_EQ(s.value(u"lastUser"), QJsonValue(QStringLiteral("0007")));

    // The next capture counts from what today's file holds; killed, it leaves a state file that
    // still says it runs, and its lock names a process gone.
    capture = startCapture();
    ASSERT_TRUE(capture->waitForOutput("KVR220: ON", 15000)) << capture->output().data();
    sim->command("event 0008 - 0");
    ASSERT_TRUE(capture->waitForOutput("UTENTE #0008", 10000));
    s = statusJson(&code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(s.value(u"eventsToday"), QJsonValue(2));
    capture->send(SIGKILL);
    capture->terminate();
    EXPECT_EQ(status().exitCode, 3);

    // The window program holds the port: no capture, and the holder is named.
    PortLock window(dir.paths());
    ASSERT_TRUE(window.take());
    r = status();
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.out.contains(lockHeldMessage(*window.holder()).toUtf8())) << r.out.data();
}

// Under systemd, standard error is the journal: every line goes there with its level and no time
// (the journal keeps its own), the loss of the unit as a warning. A JOURNAL_STREAM that names
// another stream (inherited from a service by a program it started) changes nothing.
TEST_F(CaptureEndToEnd, InTheJournalEachLineCarriesItsLevel) {
    auto sim = startUnit();
    const QString journal = dir.path(u"\\journal");
    dir.writeFile(u"\\journal", {});
    struct stat st {};
    ASSERT_EQ(::stat(journal.toLocal8Bit().constData(), &st), 0);
    const QString stream = QStringLiteral("JOURNAL_STREAM=%1:%2")
                               .arg(qulonglong(st.st_dev))
                               .arg(qulonglong(st.st_ino));
    const auto journalHolds = [&](const QByteArray& text, int ms) {
        for (QDeadlineTimer deadline(ms); !deadline.hasExpired(); QThread::msleep(50))
            if (dir.readFile(u"\\journal").contains(text)) return true;
        return false;
    };
    {
        CliProgram capture(
            {"--folder", dir.paths().programDir(), "capture", "--check-interval", "1"}, {stream},
            journal);
        ASSERT_TRUE(journalHolds("<6>KVR220: ON\n", 15000)) << dir.readFile(u"\\journal").data();
        sim->command("event 0007 B 1");
        const QByteArray today = QDate::currentDate().toString(QStringLiteral("dd/MM")).toLatin1();
        ASSERT_TRUE(journalHolds("<6>" + today + " - UTENTE #0007 CANALE", 10000));
        sim->command("silent on");
        ASSERT_TRUE(journalHolds("<4>KVR220: OFF\n", 15000)) << dir.readFile(u"\\journal").data();
        const CliProgram::Result r = capture.terminate();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, QByteArray()) << "every line went to the journal";
    }
    const QByteArray lines = dir.readFile(u"\\journal");
    EXPECT_TRUE(lines.startsWith("<6>" + L(u"Cattura degli eventi avviata.").toUtf8() + '\n'))
        << lines.data();
    EXPECT_TRUE(lines.endsWith("<6>" + L(u"Cattura degli eventi terminata.").toUtf8() + '\n'))
        << lines.data();
    for (const QByteArray& line : lines.split('\n'))
        EXPECT_TRUE(line.isEmpty() || line.startsWith("<6>") || line.startsWith("<4>"))
            << line.data();

    sim->command("silent off");
    CliProgram inherited({"--folder", dir.paths().programDir(), "capture"},
                         {QStringLiteral("JOURNAL_STREAM=1:1")});
    ASSERT_TRUE(inherited.waitForOutput("KVR220: ON", 15000)) << inherited.output().data();
    const CliProgram::Result r = inherited.terminate();
    EXPECT_FALSE(r.out.contains("<6>")) << r.out.data();
    EXPECT_TRUE(r.out.contains(QDate::currentDate().toString(Qt::ISODate).toUtf8() + ' '))
        << "each line after its date and time";
}

}  // namespace
}  // namespace kvr
