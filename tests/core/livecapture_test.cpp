// The live capture without a window, on the in-process unit and a virtual clock: the timers'
// handlers are called instead of waiting.

#include <gtest/gtest.h>

#include "base/lingua.h"
#include "db/database.h"
#include "events/eventstore.h"
#include "link/unitlink.h"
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

    // The unit prints a live event; the link's idle reader then runs.
    void liveEvent(const char* user, QTime time) {
        unit.scheduleLiveEvent(
            {now.date().day(), now.date().month(), time, QString::fromLatin1(user), 'B', true},
            clock.nowMs() + 100);
        clock.advance(200);
        link->pumpIdle();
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

}  // namespace
}  // namespace kvr
