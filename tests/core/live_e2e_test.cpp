// Live events through the real serial stack: the kvr220-sim program prints them on its
// pseudo-terminal, ConKvr on the link's thread hands them to the reader, and they land in
// today's day file.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include "base/lingua.h"
#include "events/eventstore.h"
#include "events/livereader.h"
#include "link/detection.h"
#include "link/unitlink.h"
#include "support/simprogram.h"
#include "support/support.h"

namespace kvr {
namespace {

// Detection and opening today's file run as one job on the link thread; the idle reader then
// stores three events, and the file is read back to check them.
TEST(LiveEndToEnd, BackToBackEventsFromTheUnitAreStoredInTodaysFile) {
    test::coreApplication();
    test::SimProgram sim({QStringLiteral("--language"), QStringLiteral("1")});
    ASSERT_TRUE(sim.ok());
    test::TempProgramDir dir;
    dir.writeFile(u"\\Porte.stp", "COM1=" + sim.slavePath().toLocal8Bit() + "\r\n");
    const auto link = UnitLink::threaded(PortMap::load(dir.paths()));
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    auto store = std::make_shared<EventStore>(dir.paths(), key);
    // The unit's clock runs on the PC's time here, so its events are of today.
    const QDate today = QDate::currentDate();
    const QString todayKey = dayKey(today.day(), today.month(), today.year());

    QObject window;
    bool ready = false;
    link->run(
        [&](LinkSession& s) {
            // A failed detection returns Timeout, so ready stays false and the ASSERT below fails.
            if (!chkConKVR(s.conKvr, s.clock, 1, kItaliano, QStringLiteral("9600,N,8,1")))
                return Status(Code::Timeout);
            return store->openDay(todayKey);
        },
        &window, [&](Status s) { ready = s.isOk(); });
    // The completion is delivered to this thread, so events must be processed while waiting for
    // it.
    const QDeadlineTimer deadline(10000);
    while (!ready && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(ready);

    QStringList reported;
    auto reader = std::make_shared<LiveReader>("Attivato", [] { return QDate::currentDate(); });
    link->setIdleReader(&window, [&, reader](LinkSession& s) {
        LiveReader::Hooks hooks;
        // Runs on the link thread and appends each parsed row to today's open file.
        hooks.store = [&](const EventRow& row) { return store->append(row); };
        hooks.reported = [&](const QByteArray&, const EventRow& row, const Status& stored) {
            const QString text = row.NumUte + (stored ? QString() : QStringLiteral(" not stored"));
            // The hook runs on the link thread; post hands the text back so reported is only
            // touched by this thread.
            s.post([&reported, text] { reported << text; });
        };
        reader->onData(s.conKvr, s.clock, hooks);
    });
    // Three events sent back to back test that the reader separates them.
    sim.command("event 0007 B 1");
    sim.command("event 0008 - 0");
    sim.command("event 0009 C 0");
    const QDeadlineTimer wait(10000);
    while (reported.size() < 3 && !wait.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(reported, QStringList({"0007", "0008", "0009"}));

    Status s;
    auto db = Database::OpenDatabase(dir.path(dayFilePath(todayKey)), key, &s);
    ASSERT_TRUE(db);
    auto rs =
        db->OpenRecordset({QStringLiteral("SELECT * FROM Eventi")}, RecordsetType::Snapshot, &s);
    // Exactly the three events are stored; the last row carries channel C and AbCh X from the
    // third command.
    ASSERT_EQ(rs->RecordCount(), 3);
    rs->MoveLast();
    EXPECT_EQ(rs->Field(u"Canale"), QStringLiteral("C"));
    EXPECT_EQ(rs->Field(u"AbCh"), QStringLiteral("X"));
}

}  // namespace
}  // namespace kvr
