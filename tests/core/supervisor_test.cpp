// The supervisor of the unit session that both programs run, on the in-process unit and a
// virtual clock: the timers' handlers are called instead of waiting.

#include <gtest/gtest.h>

#include <QDir>

#include "base/lingua.h"
#include "db/database.h"
#include "events/eventstore.h"
#include "link/unitlink.h"
#include <QThread>

#include "link/unitstate.h"
#include "operations/download.h"
#include "operations/unitsupervisor.h"
#include "sim/simport.h"
#include "sim/simunit.h"
#include "support/support.h"

namespace kvr {
namespace {

class SupervisorTest : public ::testing::Test {
  protected:
    SupervisorTest() {
        test::coreApplication();
        conKvr.attach(1, &unit);
        imp.NumCom = 1;
        imp.Settings = QStringLiteral("9600,N,8,1");
        imp.Lingua = kItaliano;
        // A check every second tick.
        capture = std::make_unique<UnitSupervisor>(
            *link, state, store, imp, [this] { return ticksPerCheck; }, [this] { return now; },
            UnitSupervisor::Timing{});
        QObject::connect(capture.get(), &UnitSupervisor::eventStored, capture.get(),
                         [this](const QByteArray&, const EventRow& row, const Status& s) {
                             log << row.NumUte + (s ? QString() : QStringLiteral(" not stored"));
                         });
        QObject::connect(capture.get(), &UnitSupervisor::connectionChanged, capture.get(),
                         [this](bool on) { log << (on ? "ON" : "OFF"); });
        QObject::connect(capture.get(), &UnitSupervisor::dayFailed, capture.get(),
                         [this](const Status& s) { log << QStringLiteral("day ") + s.file(); });
    }

    // What the capture service does at its start.
    void start() {
        capture->openToday("Attivato");
        capture->lookForUnit();
    }

    // The unit prints a live event, dated `unitDate` by its own clock (the PC's date when not
    // given); the link's idle reader then runs.
    void liveEvent(const char* user, QTime time, QDate unitDate = {}, char channel = 'B') {
        if (!unitDate.isValid()) unitDate = now.date();
        unit.scheduleLiveEvent(
            {unitDate.day(), unitDate.month(), time, QString::fromLatin1(user), channel, true},
            clock.nowMs() + 100);
        clock.advance(200);
        link->pumpIdle();
    }

    // The unit's stored events downloaded through the link, as the download window runs it.
    DownloadOutcome download() {
        DownloadOutcome outcome;
        Status done;
        const DownloadRequest request{"12345678", now.date(),
                                      {"FINE", "Attivato", "CONTINUARE", "s", "n"},
                                      {QStringLiteral("T "), QStringLiteral("E ")}};
        link->run(
            [&](LinkSession& s) { return recuperaEventi(s, *store, request, outcome); },
            capture.get(), [&](Status st) { done = st; });
        EXPECT_TRUE(done) << done.detail().toStdString();
        return outcome;
    }

    // Every stored event of the data folder, as "day file: NumUte Data Ora Canale".
    QStringList everyEvent() const {
        QStringList all;
        for (const QString& file : QDir(dir.path(kArchivi))
                                       .entryList({QStringLiteral("Eventi_*.kvr")}, QDir::Files,
                                                  QDir::Name)) {
            Status s;
            auto db = Database::OpenDatabase(QDir(dir.path(kArchivi)).filePath(file), key, &s,
                                             OpenMode::ReadOnly);
            auto rs = db ? db->OpenRecordset(
                               {QStringLiteral("SELECT NumUte, Data, Ora, Canale FROM Eventi")},
                               RecordsetType::Snapshot, &s)
                         : nullptr;
            for (int r = 0; rs && r < rs->RecordCount(); ++r)
                all << file.mid(7, 10) + u':' + u' ' + rs->value(r, 0) + u' ' + rs->value(r, 1) +
                           u' ' + rs->value(r, 2) + u' ' + rs->value(r, 3);
        }
        return all;
    }

    QStringList rowsOf(const char* day) const {
        Status s;
        auto db = Database::OpenDatabase(dir.path(dayFilePath(QString::fromLatin1(day))), key, &s);
        if (!db) return {s.detail()};
        auto rs = db->OpenRecordset({QStringLiteral("SELECT NumUte FROM Eventi")},
                                    RecordsetType::Snapshot, &s);
        QStringList rows;
        for (int r = 0; rs && r < rs->RecordCount(); ++r) rows << rs->value(r, 0);
        return rows;
    }

    test::TempProgramDir dir;
    DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    VirtualClock clock;
    sim::SimUnit unit;
    sim::SimPort conKvr{clock};
    sim::SimPort provaCon{clock};
    std::unique_ptr<UnitLink> link = UnitLink::inlined(conKvr, provaCon, clock);
    std::shared_ptr<EventStore> store = std::make_shared<EventStore>(dir.paths(), key);
    Impostazioni imp;
    UnitState state;
    int ticksPerCheck = 2;
    QDateTime now{QDate(2026, 12, 5), QTime(23, 59, 0)};
    QStringList log;
    std::unique_ptr<UnitSupervisor> capture;
};

TEST_F(SupervisorTest, StoresLiveEventsFollowsTheUnitAndSwitchesDaysAtMidnight) {
    start();
    EXPECT_EQ(log, QStringList{"ON"});
    liveEvent("0007", QTime(23, 59, 30));

    // The check every second tick finds the unit silent; it is looked for until it answers.
    unit.setSilent(true);
    capture->checkTick();
    EXPECT_EQ(log.size(), 2);
    capture->checkTick();
    capture->reconnectTick();
    EXPECT_FALSE(capture->connected());
    EXPECT_FALSE(state.Collegato());
    EXPECT_TRUE(capture->reconnecting());
    EXPECT_FALSE(capture->checkRunning());
    unit.setSilent(false);
    capture->reconnectTick();
    EXPECT_TRUE(capture->connected());
    EXPECT_TRUE(state.Collegato());
    EXPECT_FALSE(capture->reconnecting());
    EXPECT_TRUE(capture->checkRunning());

    now = QDateTime(QDate(2026, 12, 6), QTime(0, 0, 4));
    capture->dayTick();
    liveEvent("0008", QTime(0, 0, 5));
    EXPECT_EQ(log, (QStringList{"ON", "0007", "OFF", "ON", "0008"}));
    EXPECT_EQ(rowsOf("05-12-2026"), QStringList{"0007"});
    EXPECT_EQ(rowsOf("06-12-2026"), QStringList{"0008"});

    bool stopped = false;
    capture->stop([&] { stopped = true; });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(store->today(), nullptr);
    EXPECT_FALSE(conKvr.isOpen());
}

TEST_F(SupervisorTest, AUnitMissingAtStartIsLookedForUntilItAnswers) {
    unit.setSilent(true);
    start();
    capture->reconnectTick();
    unit.setSilent(false);
    capture->reconnectTick();
    liveEvent("0001", QTime(23, 59, 40));
    EXPECT_EQ(log, (QStringList{"OFF", "ON", "0001"}));
}

TEST_F(SupervisorTest, ADamagedDayFileIsReportedAndEachEventSaysItWasNotStored) {
    dir.writeFile(u"\\Archivi\\Eventi_05-12-2026.kvr", "this is not a database");
    start();
    liveEvent("0007", QTime(23, 59, 30));
    EXPECT_EQ(log, (QStringList{"day " + dir.path(u"\\Archivi\\Eventi_05-12-2026.kvr"), "ON",
                                "0007 not stored"}));
}

// A conversation holds the port: the check does not tick while any job runs on the link, and
// starts again when the link is idle, unless the unit was lost meanwhile. No window has to stop
// or start it.
TEST_F(SupervisorTest, EveryJobOnTheLinkPausesThePresenceCheck) {
    start();
    ASSERT_TRUE(capture->checkRunning());
    bool runningDuringJob = true;
    bool runningDuringSecondJob = true;
    link->run(
        [&](LinkSession&) {
            runningDuringJob = capture->checkRunning();
            return Status::ok();
        },
        capture.get(), [&](Status) {
            // A job asked for from the end of another keeps the check waiting.
            link->run(
                [&](LinkSession&) {
                    runningDuringSecondJob = capture->checkRunning();
                    return Status::ok();
                },
                capture.get(), {});
            EXPECT_FALSE(capture->checkRunning());
        });
    EXPECT_FALSE(runningDuringJob);
    EXPECT_FALSE(runningDuringSecondJob);
    EXPECT_TRUE(capture->checkRunning());

    // A job whose end says the unit is gone: not restarted by the link's return to idle.
    link->run([](LinkSession&) { return Status::ok(); }, capture.get(),
              [&](Status) { capture->setConnected(false); });
    EXPECT_FALSE(capture->checkRunning());
    EXPECT_FALSE(capture->reconnecting());
}

// A conversation that failed as if the unit were gone asks for a check: it runs as soon as the
// link is idle again, not at the end of the countdown; one that failed otherwise asks nothing.
TEST_F(SupervisorTest, AFailedConversationBringsTheCheckForward) {
    ticksPerCheck = 60;
    start();
    const auto failedOperation = [&](bool unitGone) {
        const qsizetype before = conKvr.sent().size();
        link->run([](LinkSession&) { return Status(Code::Timeout); }, capture.get(),
                  [&, before, unitGone](Status) {
                      if (unitGone) state.requestCheck();
                      EXPECT_EQ(conKvr.sent().size(), before);  // not inside the operation
                  });
        return conKvr.sent().size() - before;
    };
    EXPECT_EQ(failedOperation(false), 0);
    EXPECT_TRUE(capture->connected());
    unit.setSilent(true);
    EXPECT_GT(failedOperation(true), 0);
    EXPECT_FALSE(capture->connected());
    EXPECT_TRUE(capture->reconnecting());
    EXPECT_EQ(log, (QStringList{"ON", "OFF"}));
}

// What the unit prints shows it is there: a running check starts its tick again.
TEST_F(SupervisorTest, ALineBeingReceivedPostponesTheCheck) {
    start();
    ASSERT_TRUE(capture->checkRunning());
    QThread::msleep(120);
    const int left = capture->checkRemainingMs();
    liveEvent("0007", QTime(23, 59, 30));
    EXPECT_TRUE(capture->checkRunning());
    EXPECT_GT(capture->checkRemainingMs(), left + 50);
    // One that is not running (checks given up) stays stopped.
    capture->giveUp();
    liveEvent("0008", QTime(23, 59, 31));
    EXPECT_FALSE(capture->checkRunning());
    EXPECT_EQ(log, (QStringList{"ON", "0007", "OFF", "0008"}));
}

// Giving up on a lost unit: nothing looks for it, nothing checks it, until a new detection.
TEST_F(SupervisorTest, GivingUpOnALostUnitStopsLookingForIt) {
    start();
    unit.setSilent(true);
    capture->checkTick();
    capture->checkTick();
    ASSERT_TRUE(capture->reconnecting());
    capture->giveUp();
    EXPECT_FALSE(capture->reconnecting());
    EXPECT_FALSE(capture->checkRunning());
    const qsizetype sent = conKvr.sent().size();
    unit.setSilent(false);
    capture->setConnected(true);  // a detection found it
    EXPECT_TRUE(capture->checkRunning());
    EXPECT_EQ(conKvr.sent().size(), sent);
    EXPECT_EQ(log, (QStringList{"ON", "OFF", "ON"}));
}

// Whatever the PC's clock and the unit's say around midnight and New Year, a live event is stored
// once, in the file of the date the unit gave it, with the year nearest the PC's date; two
// channels in one second are two events; the download that lists them later adds nothing.
struct ClockCase {
    const char* name;
    QDateTime pc;    // when the unit prints its events
    QDate unitDate;  // the unit's date of them
    QTime unitTime;
    QDateTime later;  // the morning download
    QString file;     // the day file they belong to
    QString data;     // their Data
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class SupervisorClocks : public SupervisorTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SupervisorClocks, LiveAndDownloadedEventsMeetOnceInTheFileOfTheirDate) {
    const ClockCase& c = GetParam();
    now = c.pc;
    start();
    liveEvent("0007", c.unitTime, c.unitDate, 'A');
    liveEvent("0007", c.unitTime, c.unitDate, 'B');
    const QString event = c.file + QStringLiteral(": 0007 ") + c.data + u' ' +
                          c.unitTime.toString(u"HH:mm:ss") + u' ';
    const QStringList expected = {event + u'A', event + u'B'};
    EXPECT_EQ(everyEvent(), expected);

    now = c.later;
    capture->dayTick();
    const DownloadOutcome outcome = download();
    EXPECT_EQ(outcome.store.stored, 0);
    EXPECT_EQ(outcome.store.duplicates, 2);
    EXPECT_EQ(everyEvent(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    AroundMidnight, SupervisorClocks,
    ::testing::Values(
        ClockCase{"UnitAheadOfThePc", QDateTime(QDate(2026, 5, 31), QTime(23, 59, 0)),
                  QDate(2026, 6, 1), QTime(0, 0, 28), QDateTime(QDate(2026, 6, 1), QTime(6, 15)),
                  QStringLiteral("01-06-2026"), QStringLiteral("01/06/2026")},
        ClockCase{"UnitBehindThePc", QDateTime(QDate(2026, 6, 1), QTime(0, 0, 30)),
                  QDate(2026, 5, 31), QTime(23, 59, 10), QDateTime(QDate(2026, 6, 1), QTime(6, 15)),
                  QStringLiteral("31-05-2026"), QStringLiteral("31/05/2026")},
        ClockCase{"NewYearUnitBehind", QDateTime(QDate(2027, 1, 1), QTime(0, 0, 30)),
                  QDate(2026, 12, 31), QTime(23, 59, 10), QDateTime(QDate(2027, 1, 1), QTime(6, 15)),
                  QStringLiteral("31-12-2026"), QStringLiteral("31/12/2026")},
        ClockCase{"NewYearUnitAhead", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 50)),
                  QDate(2027, 1, 1), QTime(0, 0, 10), QDateTime(QDate(2027, 1, 1), QTime(6, 15)),
                  QStringLiteral("01-01-2027"), QStringLiteral("01/01/2027")},
        ClockCase{"DownloadedOnTheSameEvening", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 50)),
                  QDate(2027, 1, 1), QTime(0, 0, 10),
                  QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)), QStringLiteral("01-01-2027"),
                  QStringLiteral("01/01/2027")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvr
