// The capture's state file and what a monitoring check makes of it: the file written whole at
// every change, "events today" across a restart and a new day, and the check's verdict for each
// combination of state file, port lock and clock.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>
#include <atomic>
#include <chrono>
#include <thread>

#include "operations/capturestate.h"
#include "support/eventfiles.h"
#include "support/support.h"
#include "support/unprivileged.h"

namespace kvr {
namespace {

const QDateTime kStart(QDate(2026, 5, 12), QTime(6, 16, 0));

class CaptureStateTest : public ::testing::Test {
  protected:
    void SetUp() override { test::coreApplication(); }

    CaptureStateWriter writer() {
        return CaptureStateWriter(dir.paths(), [this] { return now; });
    }
    CaptureState onDisk() const { return readCaptureState(dir.paths()).value_or(CaptureState{}); }

    QDateTime now = kStart;
    test::TempProgramDir dir;
};

TEST_F(CaptureStateTest, TheFileFollowsTheCaptureAndKeepsTheLastEventAcrossARestart) {
    CaptureStateWriter first = writer();
    ASSERT_TRUE(first.started(4242, 3));
    CaptureState s = onDisk();
    EXPECT_EQ(s.pid, 4242);
    EXPECT_TRUE(s.running);
    EXPECT_EQ(s.started, kStart);
    EXPECT_FALSE(s.connected) << "not looked for yet";
    EXPECT_EQ(s.eventsToday, 3) << "the rows today's file held at the start";

    now = kStart.addSecs(5);
    ASSERT_TRUE(first.connection(true));
    now = kStart.addSecs(60);
    ASSERT_TRUE(first.connection(true)) << "no change";
    EXPECT_EQ(onDisk().connectionChanged, kStart.addSecs(5));

    now = kStart.addSecs(90);
    ASSERT_TRUE(first.eventStored("12/05 - UTENTE #0007 CANALE \"B Attivato 06:17:30\r\n",
                                  QStringLiteral("0007")));
    s = onDisk();
    EXPECT_EQ(s.eventsToday, 4);
    EXPECT_EQ(s.lastEvent, QStringLiteral("12/05 - UTENTE #0007 CANALE \"B Attivato 06:17:30"));
    EXPECT_EQ(s.lastUser, QStringLiteral("0007"));
    EXPECT_EQ(s.lastEventStored, kStart.addSecs(90));
    EXPECT_EQ(s, first.state()) << "what is on disk is what the writer holds";

    ASSERT_TRUE(first.stopped());
    EXPECT_FALSE(onDisk().running);

    // The next capture (after a download, say) starts afresh but for the last event.
    now = kStart.addSecs(3600);
    CaptureStateWriter second = writer();
    ASSERT_TRUE(second.started(4343, 4));
    s = onDisk();
    EXPECT_EQ(s.pid, 4343);
    EXPECT_TRUE(s.running);
    EXPECT_FALSE(s.connected);
    EXPECT_EQ(s.lastUser, QStringLiteral("0007"));
    EXPECT_EQ(s.lastEventStored, kStart.addSecs(90));

    // The first event after midnight is the first of a new day file.
    now = QDateTime(kStart.date().addDays(1), QTime(0, 0, 4));
    ASSERT_TRUE(second.eventStored("13/05 - UTENTE #0001 CANALE \"A Attivato 00:00:03",
                                   QStringLiteral("0001")));
    EXPECT_EQ(onDisk().eventsToday, 1);
    EXPECT_EQ(onDisk().day, now.date());
}

// Each write replaces the file whole: a reader running beside the writer never finds it empty or
// cut short, and no temporary file is left behind.
TEST_F(CaptureStateTest, AReaderNeverSeesAHalfWrittenFile) {
    CaptureStateWriter w = writer();
    ASSERT_TRUE(w.started(1, 0));
    const QString file = dir.path(kCaptureState);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, bad{0};
    std::thread reader([&] {
        while (!done) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly) || !CaptureState::fromJson(f.readAll())) ++bad;
            ++reads;
        }
    });
    // On a loaded machine the writer could finish before the reader thread ever runs: let the
    // reader start first, so that the writes really race the reads.
    for (int spins = 0; reads.load() == 0 && spins < 10000; ++spins)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int n = 0; n < 300; ++n) {
        now = now.addSecs(1);
        ASSERT_TRUE(w.eventStored("12/05 - UTENTE #0007 CANALE \"B Attivato 06:17:30",
                                  QStringLiteral("0007")));
    }
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(bad.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_EQ(onDisk().eventsToday, 300);

    // One more write: a new file renamed over the old one, never the old one rewritten. (Only
    // across one write: over hundreds, the system may give the first file's number again.)
    struct stat before {}, after {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &before), 0);
    ASSERT_TRUE(w.eventStored("12/05 - UTENTE #0007 CANALE \"B Attivato 06:17:31",
                              QStringLiteral("0007")));
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(QDir(dir.path(kArchivi)).entryList(QDir::Files),
              QStringList{QStringLiteral("capture.state")});
}

TEST_F(CaptureStateTest, WhatIsNoStateFileIsNone) {
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("{"), QByteArray("[1, 2]"), QByteArray("{\"pid\": 12}"),
          QByteArray("{\"pid\": \"12\", \"running\": true}"), QByteArray("COM=1\r\n")}) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_FALSE(CaptureState::fromJson(bytes));
    }
    EXPECT_FALSE(readCaptureState(dir.paths())) << "no file";
}

TEST_F(CaptureStateTest, TodaysCountStartsFromTheRowsOfTodaysFile) {
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    ASSERT_TRUE(test::writeDay(dir.paths(), key, QStringLiteral("12/05/2026"), test::kSampleDay));
    EXPECT_EQ(storedEventsOf(dir.paths(), key, QDate(2026, 5, 12)), 5);
    EXPECT_EQ(storedEventsOf(dir.paths(), key, QDate(2026, 5, 13)), 0) << "no file";
    dir.writeFile(dayFilePath(QStringLiteral("14-05-2026")), "not a database");
    EXPECT_EQ(storedEventsOf(dir.paths(), key, QDate(2026, 5, 14)), 0) << "a damaged file";
}

TEST(LockHolderRunning, NamesOnlyALiveProcessOfThisComputerAndProgram) {
    test::coreApplication();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString host = QSysInfo::machineHostName();
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const struct {
        const char* name;
        LockHolder holder;
        bool running;
    } cases[] = {
        {"this process",
         {QCoreApplication::applicationPid(), host, QFileInfo(self).fileName()},
         true},
        {"a process that has ended", {child, host, QStringLiteral("kvr220-cli")}, false},
        {"another computer",
         {QCoreApplication::applicationPid(), host + QStringLiteral("-other"),
          QFileInfo(self).fileName()},
         false},
        {"its number taken by another program",
         {QCoreApplication::applicationPid(), host, QStringLiteral("kvr220-cli")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lockHolderRunning(c.holder), c.running);
    }
    // A monitoring user sees the capture of the service's user running, though it may not send
    // it signals.
    const LockHolder test{QCoreApplication::applicationPid(), host, QFileInfo(self).fileName()};
    EXPECT_TRUE(test::asUnprivilegedUser([&] { return lockHolderRunning(test); }));
}

// The check's verdict: a capture runs when the running holder of the port lock is the process
// the state file names as running.
TEST(AssessCapture, TellsCapturingNotConnectedSilentAndNotRunningApart) {
    const QDateTime now(QDate(2026, 5, 12), QTime(12, 0, 0));
    CaptureState base;
    base.pid = 100;
    base.running = true;
    base.started = now.addSecs(-3 * 3600);
    base.connected = true;
    base.connectionChanged = base.started;
    base.lastEventStored = now.addSecs(-30 * 60);
    base.day = now.date();
    base.eventsToday = 7;
    const LockHolder capture{100, QStringLiteral("pc"), QStringLiteral("kvr220-cli")};
    const auto with = [&](auto change) {
        CaptureState s = base;
        change(s);
        return std::optional<CaptureState>(s);
    };
    const auto same = [](CaptureState&) {};
    const struct {
        const char* name;
        std::optional<CaptureState> state;
        std::optional<LockHolder> holder;
        bool holderRunning;
        int maxSilence;
        CaptureHealth health;
        int eventsToday;
    } cases[] = {
        {"capturing", with(same), capture, true, 0, CaptureHealth::Capturing, 7},
        {"capturing, within the limit", with(same), capture, true, 31, CaptureHealth::Capturing, 7},
        {"silent beyond the limit", with(same), capture, true, 29, CaptureHealth::Silent, 7},
        {"no event yet, started beyond the limit",
         with([](CaptureState& s) { s.lastEventStored = {}; }), capture, true, 120,
         CaptureHealth::Silent, 7},
        {"unit lost", with([](CaptureState& s) { s.connected = false; }), capture, true, 0,
         CaptureHealth::NotConnected, 7},
        {"unit not looked for yet", with([](CaptureState& s) { s.connected.reset(); }), capture,
         true, 0, CaptureHealth::NotConnected, 7},
        {"the count of another day", with([](CaptureState& s) { s.day = s.day.addDays(-1); }),
         capture, true, 0, CaptureHealth::Capturing, 0},
        {"no state file, no lock", std::nullopt, std::nullopt, false, 0, CaptureHealth::NotRunning,
         0},
        {"the capture has ended", with([](CaptureState& s) { s.running = false; }), std::nullopt,
         false, 0, CaptureHealth::NotRunning, 0},
        {"the capture was killed: its lock names a process gone", with(same), capture, false, 0,
         CaptureHealth::NotRunning, 0},
        {"another program holds the port", with([](CaptureState& s) { s.running = false; }),
         LockHolder{200, QStringLiteral("pc"), QStringLiteral("kvr220")}, true, 0,
         CaptureHealth::NotRunning, 0},
        {"a state file that names another process", with(same),
         LockHolder{200, QStringLiteral("pc"), QStringLiteral("kvr220-cli")}, true, 0,
         CaptureHealth::NotRunning, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureReport r =
            assessCapture(c.state, c.holder, c.holderRunning, now, c.maxSilence);
        EXPECT_EQ(r.health, c.health);
        EXPECT_EQ(r.eventsToday, c.eventsToday);
    }
    const CaptureReport silent = assessCapture(with(same), capture, true, now, 29);
    EXPECT_EQ(silent.silentMinutes, 30);
}

}  // namespace
}  // namespace kvr
