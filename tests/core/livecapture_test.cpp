// The live capture without a window, on the in-process unit and a virtual clock: the timers'
// handlers are called instead of waiting.

#include <gtest/gtest.h>

#include <QDir>

#include "base/lingua.h"
#include "db/database.h"
#include "events/eventstore.h"
#include "link/unitlink.h"
#include "operations/download.h"
#include "operations/livecapture.h"
#include "sim/simport.h"
#include "sim/simunit.h"
#include "support/support.h"

namespace kvr {
namespace {

class LiveCaptureTest : public ::testing::Test {
  protected:
    LiveCaptureTest() {
        test::coreApplication();
        conKvr.attach(1, &unit);
        imp.NumCom = 1;
        imp.Settings = QStringLiteral("9600,N,8,1");
        imp.Lingua = kItaliano;
        CaptureReports reports;
        reports.eventStored = [this](const QByteArray&, const QString& numUte, const Status& s) {
            log << numUte + (s ? QString() : QStringLiteral(" not stored"));
        };
        reports.connection = [this](bool on) { log << (on ? "ON" : "OFF"); };
        reports.dayFailed = [this](const Status& s) { log << QStringLiteral("day ") + s.file(); };
        capture = std::make_unique<LiveCapture>(
            *link, store, imp, "Attivato", [this] { return now; }, timing(), reports);
    }

    static CaptureTiming timing() {
        CaptureTiming t;
        t.checkTicks = 2;
        return t;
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
    QDateTime now{QDate(2026, 12, 5), QTime(23, 59, 0)};
    QStringList log;
    std::unique_ptr<LiveCapture> capture;
};

TEST_F(LiveCaptureTest, StoresLiveEventsFollowsTheUnitAndSwitchesDaysAtMidnight) {
    capture->start();
    EXPECT_EQ(log, QStringList{"ON"});
    liveEvent("0007", QTime(23, 59, 30));

    // The check every second tick finds the unit silent; it is looked for until it answers.
    unit.setSilent(true);
    capture->checkTick();
    EXPECT_EQ(log.size(), 2);
    capture->checkTick();
    capture->reconnectTick();
    EXPECT_FALSE(capture->connected());
    unit.setSilent(false);
    capture->reconnectTick();
    EXPECT_TRUE(capture->connected());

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

TEST_F(LiveCaptureTest, AUnitMissingAtStartIsLookedForUntilItAnswers) {
    unit.setSilent(true);
    capture->start();
    capture->reconnectTick();
    unit.setSilent(false);
    capture->reconnectTick();
    liveEvent("0001", QTime(23, 59, 40));
    EXPECT_EQ(log, (QStringList{"OFF", "ON", "0001"}));
}

TEST_F(LiveCaptureTest, ADamagedDayFileIsReportedAndEachEventSaysItWasNotStored) {
    dir.writeFile(u"\\Archivi\\Eventi_05-12-2026.kvr", "this is not a database");
    capture->start();
    liveEvent("0007", QTime(23, 59, 30));
    EXPECT_EQ(log, (QStringList{"day " + dir.path(u"\\Archivi\\Eventi_05-12-2026.kvr"), "ON",
                                "0007 not stored"}));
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

class LiveCaptureClocks : public LiveCaptureTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(LiveCaptureClocks, LiveAndDownloadedEventsMeetOnceInTheFileOfTheirDate) {
    const ClockCase& c = GetParam();
    now = c.pc;
    capture->start();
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
    AroundMidnight, LiveCaptureClocks,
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
