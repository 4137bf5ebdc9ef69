// The download of the unit's stored events and their filing into day files: against the
// in-process unit on a virtual clock, and once through the real serial stack.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <atomic>

#include "db/database.h"
#include "events/eventstore.h"
#include "link/conkvr.h"
#include "link/unitlink.h"
#include "operations/download.h"
#include "sim/simport.h"
#include "support/listingline.h"
#include "support/simprogram.h"
#include "support/support.h"

namespace kvr {
namespace {

const ConsoleWords kItalian{"FINE", "Attivato", "CONTINUARE", "s", "n"};
const DownloadTexts kTexts{QStringLiteral("Trasferimento Evento: "),
                           QStringLiteral("Elaborazione Evento: ")};
// The PC's date of these tests: Saturday 5 December 2026.
const QDate kToday(2026, 12, 5);
const QString kTodayKey = QStringLiteral("05-12-2026");
// No "2" and no "4" in it, so that the line can tell the menu choices from password keys.
const QByteArray kPassword = "13567890";

DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

// "dd/mm hh:mm:ss,user,channel,activated" as in the simulator's settings.
sim::SimEvent ev(int day, int month, const char* time, const char* user = "0007",
                 char channel = 'B', bool activated = true) {
    return {day,
            month,
            QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm:ss")),
            QString::fromLatin1(user),
            channel,
            activated};
}

sim::SimConfig unitWith(QList<sim::SimEvent> events) {
    sim::SimConfig c;
    c.password = kPassword;
    c.events = std::move(events);
    return c;
}

// Every row of a day file, in the order stored; empty when the file does not exist.
QList<EventRow> rowsOf(const AppPaths& paths, const QString& key) {
    QList<EventRow> rows;
    if (!paths.exists(dayFilePath(key))) return rows;
    Status s;
    auto db = Database::OpenDatabase(paths.path(dayFilePath(key)), testKey(), &s);
    if (!db) {
        ADD_FAILURE() << s.detail().toStdString();
        return rows;
    }
    auto rs = db->OpenRecordset(
        {QStringLiteral("SELECT NumUte, Data, Ora, AbUte, Canale, AbCh, DataOrd FROM Eventi")},
        RecordsetType::Snapshot, &s);
    for (int r = 0; rs && r < rs->RecordCount(); ++r)
        rows.append({rs->value(r, 0), rs->value(r, 1), rs->value(r, 2), rs->value(r, 3),
                     rs->value(r, 4), rs->value(r, 5), rs->value(r, 6)});
    return rows;
}

QStringList dayFiles(const test::TempProgramDir& dir) {
    return QDir(dir.path(u"\\Archivi"))
        .entryList({QStringLiteral("Eventi_*.kvr")}, QDir::Files, QDir::Name);
}

// The program's folder, the unit on port 1 behind the line, and the store of the day's events
// with today's file open, as the main window leaves it.
class DownloadTest : public ::testing::Test {
  protected:
    void plug(const sim::SimConfig& config) {
        line.close();
        unit = std::make_unique<sim::SimUnit>(config);
        port.attach(1, unit.get());
        line.reset();
        ASSERT_TRUE(line.open(1, QStringLiteral("9600,N,8,1")));
        ASSERT_TRUE(store.openDay(kTodayKey));
    }

    // The whole operation, as the window's job runs it.
    Status download(const QByteArray& password = kPassword) {
        LinkSession s{line,
                      line,
                      clock,
                      [this] { ++steps; },
                      [this](const QString& t) { notes.append(t); },
                      [](std::function<void()> f) { f(); }};
        DownloadRequest request{password, kToday, kItalian, kTexts};
        DownloadHooks hooks;
        hooks.storeBegins = [this](int events) { storeMaximum = events; };
        hooks.storeProgress = [this](int, const QString& t) { notes.append(t); };
        s.stopRequested = stopWhen;
        steps = 0;
        notes.clear();
        return recuperaEventi(s, store, request, outcome, hooks);
    }

    QList<EventRow> rows(const QString& key) const { return rowsOf(dir.paths(), key); }
    QString tempFile() const { return dir.path(kFileScarico); }

    test::TempProgramDir dir;
    VirtualClock clock;
    std::unique_ptr<sim::SimUnit> unit;
    sim::SimPort port{clock};
    test::ListingLine line{port, clock, "2"};
    EventStore store{dir.paths(), testKey()};
    DownloadOutcome outcome;
    int steps = 0;
    int storeMaximum = -1;
    QStringList notes;
    // The operator's stop, as the job sees it between reads; empty: never.
    std::function<bool()> stopWhen;
};

// ---------------------------------------------------------------------------------------------
// The capture

TEST_F(DownloadTest, CaptureWritesEveryLineAndCountsTheEvents) {
    for (int n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        QList<sim::SimEvent> events;
        for (int i = 0; i < n; ++i)
            events.append(ev(12, 5, "14:23:45", QByteArray::number(i + 1).rightJustified(4, '0'),
                             'A' + char(i)));
        plug(unitWith(events));
        Console console(line, clock, kItalian);
        console.setProgress([this] { ++steps; });
        steps = 0;
        notes.clear();
        DownloadCounters counters;
        ASSERT_TRUE(scaricaEventi(console, kPassword, tempFile(), kTexts, counters,
                                  [this](const QString& t) { notes.append(t); }));

        QByteArray expected = "2\r\n";
        QStringList expectedNotes;
        for (int i = 0; i < n; ++i) {
            expected += QByteArray::number(i + 1).rightJustified(4, ' ') + ")   12/05 - UTENTE #" +
                        QByteArray::number(i + 1).rightJustified(4, '0') + " CANALE \"" +
                        char('A' + i) + " Attivato 14:23:45\r\n";
            expectedNotes.append(QStringLiteral("Trasferimento Evento: %1").arg(i + 1));
        }
        // The end of the list, then the listings menu up to its ">>>".
        expected += "\r\n\r\n\r\nLISTE\r\n1 - LISTA UTENTI\r\n2 - LISTA EVENTI\r\n";
        EXPECT_EQ(dir.readFile(kFileScarico), expected);
        EXPECT_EQ(counters.items, n);
        EXPECT_EQ(counters.lines, 4004);  // 4001 at each empty line, then one per line
        EXPECT_EQ(counters.prompts, 3);
        EXPECT_EQ(counters.requests, 1);
        EXPECT_EQ(notes, expectedNotes);
        EXPECT_EQ(steps, 7);
        EXPECT_EQ(unit->level(), sim::Level::Top);  // backed out to "]"
    }
}

TEST_F(DownloadTest, CaptureKeepsOnlyPrintableCharactersAndStoresTheLineUnharmed) {
    plug(unitWith({ev(4, 12, "08:00:01", "0042", 'C')}));
    // NUL, bell, a high byte and a lone line feed inside the event line.
    line.noise = [](QByteArray b) {
        return b.replace("UTENTE", QByteArray("UT\0\x07"
                                              "EN\xff\nTE",
                                              10));
    };
    ASSERT_TRUE(download());
    const QList<EventRow> stored = rows(QStringLiteral("04-12-2026"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0], (EventRow{"0042", "04/12/2026", "08:00:01", " ", "C", " ", "20261204"}));
}

TEST_F(DownloadTest, TheListCommandIsSentAgainOnlyWhileNothingAtAllCame) {
    struct Case {
        const char* name;
        int lost;          // "2" commands lost on the line
        bool ok;           // the capture completes
        int listCommands;  // "2" sent in all
    };
    const Case cases[] = {
        {"the first command lost", 1, true, 2},
        {"all but the last allowed re-send lost", 5, true, 6},
        {"every command lost: give up after five re-sends", 100, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plug(unitWith({ev(4, 12, "08:00:01")}));
        line.lostListCommands = c.lost;
        line.listCommands = 0;
        const qint64 start = clock.nowMs();
        const Status s = download();
        EXPECT_EQ(bool(s), c.ok);
        if (!c.ok) {
            EXPECT_EQ(s.code(), Code::Timeout);
            EXPECT_FALSE(outcome.fileProblem);
            // Six silent waits of 3 s each, and nothing more.
            EXPECT_GE(clock.nowMs() - start, 6 * 3000);
            EXPECT_LT(clock.nowMs() - start, 7 * 3000);
        }
        EXPECT_EQ(line.listCommands, c.listCommands);
        EXPECT_EQ(outcome.counters.requests, c.listCommands);
        EXPECT_EQ(outcome.store.handled, c.ok ? 1 : 0);
    }
}

TEST_F(DownloadTest, AListLongerThanTheCounterIsStoredWhole) {
    // The counter stops at line 3999 (3998 events); the filing reads to the empty line.
    QList<sim::SimEvent> events;
    for (int i = 0; i < 4000; ++i)
        events.append(
            ev(4, 12, QTime(0, 0).addSecs(i).toString(u"HH:mm:ss").toLatin1().constData()));
    plug(unitWith(events));
    ASSERT_TRUE(download());
    EXPECT_EQ(outcome.counters.items, 3998);
    EXPECT_EQ(storeMaximum, 3998);
    EXPECT_EQ(outcome.store.stored, 4000);
    EXPECT_EQ(rows(QStringLiteral("04-12-2026")).size(), 4000);
}

// ---------------------------------------------------------------------------------------------
// Failures of the dialogue

TEST_F(DownloadTest, ADialogueThatFailsStoresNothing) {
    struct Case {
        const char* name;
        QByteArray password;
        sim::Stage silentFrom;
        Code code;
        bool captureFile;  // the capture file was begun (and stays)
    };
    const Case cases[] = {
        {"wrong password", "87654321", sim::Stage::None, Code::Refused, false},
        {"no password prompt", kPassword, sim::Stage::Wake, Code::Timeout, false},
        {"no answer to the password", kPassword, sim::Stage::Login, Code::Timeout, false},
        {"no listings menu", kPassword, sim::Stage::Menu, Code::Timeout, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramDir fresh;
        EventStore freshStore(fresh.paths(), testKey());
        ASSERT_TRUE(freshStore.openDay(kTodayKey));
        sim::SimConfig config = unitWith({ev(4, 12, "08:00:01"), ev(5, 12, "08:00:02")});
        config.silentFrom = c.silentFrom;
        sim::SimUnit u(config);
        line.close();
        port.attach(1, &u);
        line.reset();
        ASSERT_TRUE(line.open(1, QStringLiteral("9600,N,8,1")));
        LinkSession s{line, line, clock, [] {}, [](const QString&) {}, [](auto f) { f(); }};
        const Status st =
            recuperaEventi(s, freshStore, {c.password, kToday, kItalian, kTexts}, outcome);
        EXPECT_EQ(st.code(), c.code);
        EXPECT_FALSE(outcome.fileProblem);
        EXPECT_EQ(QFile::exists(fresh.path(kFileScarico)), c.captureFile);
        EXPECT_EQ(dayFiles(fresh), QStringList{QStringLiteral("Eventi_05-12-2026.kvr")});
        EXPECT_TRUE(rowsOf(fresh.paths(), kTodayKey).isEmpty());
        line.close();
        port.attach(1, nullptr);
    }
}

TEST_F(DownloadTest, AListCutShortLeavesTheCaptureAndStoresNothing) {
    QList<sim::SimEvent> events;
    for (int i = 0; i < 10; ++i)
        events.append(ev(i < 5 ? 4 : 5, 12, "08:00:0" + QByteArray::number(i)));
    plug(unitWith(events));
    // One download first, so that today's file already holds these events...
    ASSERT_TRUE(download());
    const QList<EventRow> before = rows(kTodayKey);
    // ...then a unit with more events, whose line dies in the middle of the list.
    events.append(ev(5, 12, "09:00:00"));
    events.prepend(ev(3, 12, "09:00:00"));
    plug(unitWith(events));
    line.deadAfter = 200;  // the echo and three lines and a bit
    const QStringList filesBefore = dayFiles(dir);

    const Status s = download();
    EXPECT_EQ(s.code(), Code::Timeout);
    EXPECT_FALSE(outcome.fileProblem);
    EXPECT_EQ(outcome.counters.items, 3);
    EXPECT_EQ(line.listCommands, 1);  // the list had begun: no second "2"
    EXPECT_EQ(outcome.store.handled, 0);
    // The partial capture stays for inspection; no day file was made or changed.
    EXPECT_TRUE(dir.readFile(kFileScarico).startsWith("2\r\n   1)   03/12"));
    EXPECT_EQ(dayFiles(dir), filesBefore);
    EXPECT_EQ(rows(kTodayKey), before);
    EXPECT_TRUE(rows(QStringLiteral("03-12-2026")).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The operator's stop

TEST_F(DownloadTest, AStoppedDownloadStoresNothingAndBacksTheConsoleOut) {
    constexpr int kEvents = 50;
    struct Case {
        const char* name;
        sim::Stage silentFrom;
        // When the operator stops, as the job sees it.
        std::function<bool()> stop;
        int minItems;  // events transferred before the stop took hold
        int maxItems;
        bool nothingSent;
    };
    const Case cases[] = {
        {"before a word is sent", sim::Stage::None, [] { return true; }, 0, 0, true},
        {"at the password prompt", sim::Stage::None, [this] { return steps >= 1; }, 0, 0, false},
        {"in the middle of the list", sim::Stage::None, [this] { return notes.size() >= 5; }, 5,
         kEvents - 1, false},
        {"with the list complete, before the filing", sim::Stage::None,
         [this] { return notes.size() >= kEvents; }, kEvents, kEvents, false},
        // A unit that stopped answering in its menus: the stop does not wait for the time-outs.
        {"a second into the silence after \"4\"", sim::Stage::Menu,
         [this] {
             const auto& sent = port.sent();
             return !sent.isEmpty() && sent.last().bytes == "4" &&
                    clock.nowMs() - sent.last().atMs >= 1000;
         },
         0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<sim::SimEvent> events;
        for (int i = 0; i < kEvents; ++i)
            events.append(
                ev(4, 12, QTime(8, 0).addSecs(i).toString(u"HH:mm:ss").toLatin1().constData()));
        sim::SimConfig config = unitWith(events);
        config.silentFrom = c.silentFrom;
        // The list comes in bites, as on a real line.
        config.pieces = sim::Pieces{20, 40, 2, 2};
        plug(config);
        line.listCommands = 0;
        const qsizetype sentBefore = port.sent().size();
        stopWhen = c.stop;
        const qint64 start = clock.nowMs();

        const Status s = download();
        stopWhen = {};
        EXPECT_EQ(s.code(), Code::Cancelled) << s.detail().toStdString();
        EXPECT_FALSE(outcome.fileProblem);
        EXPECT_GE(outcome.counters.items, c.minItems);
        EXPECT_LE(outcome.counters.items, c.maxItems);
        EXPECT_LE(line.listCommands, 1);
        EXPECT_EQ(port.sent().size() == sentBefore, c.nothingSent);
        // Nothing filed, and the console at its top, ready for the live events.
        EXPECT_EQ(outcome.store.handled, 0);
        EXPECT_EQ(dayFiles(dir), QStringList{QStringLiteral("Eventi_05-12-2026.kvr")});
        EXPECT_TRUE(rows(kTodayKey).isEmpty());
        EXPECT_EQ(unit->level(), sim::Level::Top);
        // Well before the 2 x 10 s a silent menu step would take.
        EXPECT_LT(clock.nowMs() - start, 8000);
    }
}

// ---------------------------------------------------------------------------------------------
// The filing

TEST_F(DownloadTest, TheYearComesFromTheRunsOfTheList) {
    // On 5 December 2026, oldest first: last December, the turn of the year, this year, today.
    plug(unitWith({ev(20, 12, "10:00:00", "0001"), ev(31, 12, "23:59:59", "0002"),
                   ev(1, 1, "00:00:01", "0003"), ev(4, 12, "18:30:00", "0004", 'A', false),
                   ev(5, 12, "07:45:00", "0005", 0)}));
    ASSERT_TRUE(download());
    EXPECT_EQ(rows(QStringLiteral("20-12-2025")),
              (QList<EventRow>{{"0001", "20/12/2025", "10:00:00", " ", "B", " ", "20251220"}}));
    EXPECT_EQ(rows(QStringLiteral("31-12-2025")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("01-01-2026")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("04-12-2026")),
              (QList<EventRow>{{"0004", "04/12/2026", "18:30:00", " ", "A", "X", "20261204"}}));
    // Today's event went into the store's open file (a disabled user: no channel).
    EXPECT_EQ(rows(kTodayKey),
              (QList<EventRow>{{"0005", "05/12/2026", "07:45:00", "X", "", "", "20261205"}}));
    EXPECT_EQ(store.today()->key(), kTodayKey);
    EXPECT_EQ(store.today()->contains(rows(kTodayKey).value(0)), true);
    EXPECT_FALSE(QFile::exists(dir.path(u"\\Archivi\\Eventi_20-12-2026.kvr")));
    // Counters, the bar's range and the texts; the capture is gone.
    EXPECT_EQ(storeMaximum, 5);
    EXPECT_EQ(outcome.store.stored, 5);
    EXPECT_EQ(outcome.store.days, 5);
    EXPECT_EQ(notes.last(), QStringLiteral("Elaborazione Evento: 5"));
    EXPECT_FALSE(QFile::exists(tempFile()));
}

TEST_F(DownloadTest, EveryEventGoesToTheFileOfItsOwnDate) {
    // Lines that come after the first line of today: an earlier day listed late, tomorrow (the
    // unit's clock a little ahead), and today again, each in its own day of this year; a day
    // further ahead is last year's, wherever it is listed.
    plug(unitWith({ev(4, 12, "18:30:00", "0001"), ev(5, 12, "07:45:00", "0002"),
                   ev(3, 12, "12:00:00", "0003"), ev(6, 12, "09:00:00", "0004"),
                   ev(5, 12, "08:00:00", "0005"), ev(7, 12, "09:00:00", "0006")}));
    ASSERT_TRUE(download());
    auto users = [this](const char* key) {
        QStringList numbers;
        for (const EventRow& r : rows(QString::fromLatin1(key)))
            numbers.append(r.NumUte + ' ' + r.Data);
        return numbers;
    };
    EXPECT_EQ(users("04-12-2026"), QStringList{"0001 04/12/2026"});
    EXPECT_EQ(users("05-12-2026"), (QStringList{"0002 05/12/2026", "0005 05/12/2026"}));
    EXPECT_EQ(users("03-12-2026"), QStringList{"0003 03/12/2026"});
    EXPECT_EQ(users("06-12-2026"), QStringList{"0004 06/12/2026"});
    EXPECT_EQ(users("07-12-2025"), QStringList{"0006 07/12/2025"});
    EXPECT_TRUE(users("07-12-2026").isEmpty());
    // Today's file, taken up twice, counts once.
    EXPECT_EQ(outcome.store.days, 5);
}

TEST_F(DownloadTest, DownloadingTwiceStoresEachEventOnce) {
    // The same user at the same time on two days is two events; listed twice, one.
    plug(unitWith({ev(20, 12, "10:00:00"), ev(4, 12, "10:00:00"), ev(4, 12, "10:00:00"),
                   ev(4, 12, "10:00:00", "0008"), ev(5, 12, "10:00:00")}));
    ASSERT_TRUE(download());
    EXPECT_EQ(outcome.store.stored, 4);
    EXPECT_EQ(outcome.store.duplicates, 1);
    EXPECT_EQ(outcome.store.days, 3);
    ASSERT_TRUE(download());
    EXPECT_EQ(outcome.store.stored, 0);
    EXPECT_EQ(outcome.store.duplicates, 5);
    EXPECT_EQ(outcome.store.days, 0);
    EXPECT_EQ(rows(QStringLiteral("20-12-2025")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("04-12-2026")).size(), 2);
    EXPECT_EQ(rows(kTodayKey).size(), 1);
}

TEST_F(DownloadTest, EventsOfOneSecondAreOneEventOnlyWhenEveryFieldAgrees) {
    // One user in one second: channel A, channel B, channel B refused, and channel B again.
    plug(unitWith({ev(4, 12, "11:00:00", "0007", 'A'), ev(4, 12, "11:00:00", "0007", 'B'),
                   ev(4, 12, "11:00:00", "0007", 'B', false), ev(4, 12, "11:00:00", "0007", 'B'),
                   ev(4, 12, "11:00:00", "0007", 0)}));
    ASSERT_TRUE(download());
    EXPECT_EQ(outcome.store.stored, 4);
    EXPECT_EQ(outcome.store.duplicates, 1);
    QStringList stored;
    for (const EventRow& r : rows(QStringLiteral("04-12-2026")))
        stored << r.Canale + u'|' + r.AbCh + u'|' + r.AbUte;
    EXPECT_EQ(stored, (QStringList{"A| | ", "B| | ", "B|X| ", "||X"}));
}

TEST_F(DownloadTest, AnEmptyListStoresNothing) {
    plug(unitWith({}));
    ASSERT_TRUE(download());
    EXPECT_EQ(outcome.counters.items, 0);
    EXPECT_EQ(storeMaximum, 0);
    EXPECT_EQ(outcome.store.handled, 0);
    EXPECT_EQ(dayFiles(dir), QStringList{QStringLiteral("Eventi_05-12-2026.kvr")});
    EXPECT_TRUE(rows(kTodayKey).isEmpty());
}

TEST_F(DownloadTest, TheFilingSkipsWhatIsNoEventAndStopsAtTheEmptyLine) {
    ASSERT_TRUE(store.openDay(kTodayKey));
    dir.writeFile(kFileScarico,
                  "   1)   04/12 - UTENTE #0001 CANALE \"A Attivato 10:00:00\r\n"  // the header
                  "   2)   04/12 - UTENTE #0002 CANALE \"A Attivato 10:00:01.\r\n"
                  "short\r\n"
                  "   4)   xx/12 - noise # 10:00:02\r\n"
                  "   5)   04/12 - UTENTE #0005 CANALE \"A Attivato 10:00:03\r\n"
                  "\r\n"
                  "   7)   04/12 - UTENTE #0007 CANALE \"A Attivato 10:00:04\r\n");
    StoreResult r;
    QStringList texts;
    ASSERT_TRUE(archiviaEventi(
        tempFile(), store, kToday, "Attivato", kTexts,
        [&](int, const QString& t) { texts.append(t); }, &r));
    EXPECT_EQ(r.handled, 4);
    EXPECT_EQ(r.invalid, 2);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(texts.last(), QStringLiteral("Elaborazione Evento: 4"));
    QStringList users;
    for (const EventRow& row : rows(QStringLiteral("04-12-2026"))) users.append(row.NumUte);
    EXPECT_EQ(users, (QStringList{"0002", "0005"}));
    // A line of noise names no day file.
    EXPECT_EQ(dayFiles(dir), (QStringList{"Eventi_04-12-2026.kvr", "Eventi_05-12-2026.kvr"}));
}

TEST_F(DownloadTest, LinesThatAreNoEventDecideNoYear) {
    // Early January: the list opens with last December. A line that is no event in front of
    // it must not end the run of last year's events.
    const QDate today(2027, 1, 3);
    ASSERT_TRUE(store.openDay(QStringLiteral("03-01-2027")));
    const QByteArray events =
        "   2)   20/12 - UTENTE #0001 CANALE \"A Attivato 10:00:00\r\n"
        "   3)   31/12 - UTENTE #0002 CANALE \"A Attivato 23:59:59\r\n"
        "   4)   02/01 - UTENTE #0003 CANALE \"A Attivato 08:00:00\r\n"
        "   5)   03/01 - UTENTE #0004 CANALE \"A Attivato 09:00:00\r\n"
        "\r\n";
    const QStringList files = {"Eventi_02-01-2027.kvr", "Eventi_03-01-2027.kvr",
                               "Eventi_20-12-2026.kvr", "Eventi_31-12-2026.kvr"};
    struct Case {
        const char* name;
        QByteArray first;
    };
    const Case cases[] = {
        {"a rule", "----------------------------------------"},
        {"a count", "3"},
        {"a title", "   N.   DATA  - UTENTE  CANALE  ORA"},
        {"a damaged event line", "   1)   0x/01 - UTENTE #0009 CANALE \"A Attivato 07:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.writeFile(kFileScarico, "2\r\n" + c.first + "\r\n" + events);
        StoreResult r;
        ASSERT_TRUE(archiviaEventi(tempFile(), store, today, "Attivato", kTexts, {}, &r));
        EXPECT_EQ(r.handled, 5);
        EXPECT_EQ(r.invalid, 1);
        EXPECT_EQ(r.stored + r.duplicates, 4);
        EXPECT_EQ(dayFiles(dir), files);
        EXPECT_EQ(rows(QStringLiteral("20-12-2026")).value(0).Data, QStringLiteral("20/12/2026"));
    }
}

TEST_F(DownloadTest, ADamagedDayFileTakesNothingAndTheOthersAreStored) {
    plug(unitWith({ev(3, 12, "10:00:00", "0001"), ev(4, 12, "10:00:00", "0002"),
                   ev(4, 12, "11:00:00", "0003"), ev(5, 12, "10:00:00", "0004")}));
    const QByteArray damaged = "this is not a database";
    dir.writeFile(u"\\Archivi\\Eventi_04-12-2026.kvr", damaged);
    const Status s = download();
    EXPECT_FALSE(s);
    EXPECT_TRUE(outcome.fileProblem);
    EXPECT_TRUE(s.detail().contains(QStringLiteral("Eventi_04-12-2026.kvr")));
    EXPECT_EQ(outcome.store.failed, 2);
    EXPECT_EQ(outcome.store.stored, 2);
    EXPECT_EQ(outcome.store.days, 2);  // the damaged file is not one of them
    EXPECT_EQ(dir.readFile(u"\\Archivi\\Eventi_04-12-2026.kvr"), damaged);
    EXPECT_EQ(rows(QStringLiteral("03-12-2026")).size(), 1);
    EXPECT_EQ(rows(kTodayKey).size(), 1);
    // The capture stays: once the file is mended, a new download stores what is missing.
    EXPECT_TRUE(QFile::exists(tempFile()));
}

TEST_F(DownloadTest, AFileThatRefusesAnEventKeepsNoneOfItsBatch) {
    // A day file that takes the first events and refuses the third: the events already
    // appended to it in this download are taken back, so the file is never half-stored, and
    // what the store knows of the file is what is on disk.
    for (const char* key : {"04-12-2026", "05-12-2026"}) {
        SCOPED_TRACE(key);
        test::TempProgramDir fresh;
        const QString day = QString::fromLatin1(key);
        ASSERT_TRUE(Database::Create(
            fresh.path(dayFilePath(day)), testKey(),
            {QStringLiteral("CREATE TABLE Eventi (NumUte TEXT, Data TEXT, Ora TEXT, AbUte TEXT, "
                            "Canale TEXT, AbCh TEXT, DataOrd TEXT, CHECK (NumUte <> '0003'))")}));
        EventStore freshStore(fresh.paths(), testKey());
        ASSERT_TRUE(freshStore.openDay(kTodayKey));
        const int d = day.left(2).toInt();
        sim::SimUnit u(unitWith({ev(3, 12, "09:00:00", "0009"), ev(d, 12, "10:00:00", "0001"),
                                 ev(d, 12, "10:00:01", "0002"), ev(d, 12, "10:00:02", "0003"),
                                 ev(d, 12, "10:00:03", "0004")}));
        line.close();
        port.attach(1, &u);
        line.reset();
        ASSERT_TRUE(line.open(1, QStringLiteral("9600,N,8,1")));
        LinkSession s{line, line, clock, [] {}, [](const QString&) {}, [](auto f) { f(); }};
        const Status st =
            recuperaEventi(s, freshStore, {kPassword, kToday, kItalian, kTexts}, outcome);
        EXPECT_FALSE(st);
        EXPECT_TRUE(st.detail().contains(QStringLiteral("Eventi_") + day));
        EXPECT_TRUE(outcome.fileProblem);
        EXPECT_EQ(outcome.store.stored, 1);
        EXPECT_EQ(outcome.store.failed, 4);
        EXPECT_EQ(outcome.store.days, 1);
        EXPECT_TRUE(rowsOf(fresh.paths(), day).isEmpty());
        EXPECT_EQ(rowsOf(fresh.paths(), QStringLiteral("03-12-2026")).size(), 1);
        EXPECT_TRUE(QFile::exists(fresh.path(kFileScarico)));
        ASSERT_TRUE(freshStore.today());
        EXPECT_EQ(freshStore.today()->contains({"0001", "05/12/2026", "10:00:00", " ", "B", " ",
                                                "20261205"}),
                  false);
        line.close();
        port.attach(1, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// The real serial stack: the simulator program on a pseudo-terminal, ConKvr on the link's
// thread, the steady clock.

// The simulator program as port 1 of a program folder, the link on its own thread with the
// real serial port, and the store of the day's events.
struct ThroughThePty {
    explicit ThroughThePty(const QStringList& simOptions) : sim(simOptions) {
        dir.writeFile(u"\\Porte.stp", "COM1=" + sim.slavePath().toLocal8Bit() + "\r\n");
        link = UnitLink::threaded(PortMap::load(dir.paths()));
    }

    // One download as the window's job runs it. After the counter text number `stopAtNote`
    // the operator stops it, on this thread as a window's ANNULLA would (0: never).
    Status download(const DownloadRequest& request, DownloadOutcome& outcome, int stopAtNote = 0) {
        QEventLoop loop;
        Status result(Code::Timeout, QStringLiteral("no end within a minute"));
        auto stop = std::make_shared<std::atomic<bool>>(false);
        int notes = 0;
        steps = 0;
        link->run(
            [&, store = store, stop](LinkSession& s) {
                s.stopRequested = [stop] { return stop->load(); };
                if (!s.conKvr.isOpen())
                    if (Status o = s.conKvr.open(1, QStringLiteral("9600,N,8,1")); !o) return o;
                if (store->dayKey().isEmpty())
                    if (Status o = store->openDay(kTodayKey); !o) return o;
                return recuperaEventi(s, *store, request, outcome);
            },
            &window,
            [&](Status s) {
                result = s;
                loop.quit();
            },
            [&] { ++steps; },
            [&](const QString&) {
                if (++notes == stopAtNote) stop->store(true);
            });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }

    // The program's event loop comes first: the simulator is a process of it.
    QCoreApplication& app = test::coreApplication();
    test::SimProgram sim;
    test::TempProgramDir dir;
    std::unique_ptr<UnitLink> link;
    std::shared_ptr<EventStore> store = std::make_shared<EventStore>(dir.paths(), testKey());
    QObject window;
    int steps = 0;  // of the last download
};

TEST(DownloadEndToEnd, StoresTheUnitsEventsAndASecondDownloadAddsNothing) {
    ThroughThePty pc({QStringLiteral("--language"), QStringLiteral("1"), QStringLiteral("--event"),
                      QStringLiteral("20/12 10:00:00,0001,A,1"), QStringLiteral("--event"),
                      QStringLiteral("04/12 18:30:00,0002,B,0"), QStringLiteral("--event"),
                      QStringLiteral("05/12 07:45:00,0003,-,0"), QStringLiteral("--event"),
                      QStringLiteral("05/12 07:46:00,0001,C,1")});
    ASSERT_TRUE(pc.sim.ok()) << test::SimProgram::path().toStdString();
    const test::TempProgramDir& dir = pc.dir;

    const DownloadRequest request{"12345678", kToday, kItalian, kTexts};
    DownloadOutcome first;
    ASSERT_TRUE(pc.download(request, first)) << first.counters.items;
    EXPECT_EQ(pc.steps, 7);
    EXPECT_EQ(first.counters.items, 4);
    EXPECT_EQ(first.store.stored, 4);
    EXPECT_EQ(rowsOf(dir.paths(), QStringLiteral("20-12-2025")),
              (QList<EventRow>{{"0001", "20/12/2025", "10:00:00", " ", "A", " ", "20251220"}}));
    EXPECT_EQ(rowsOf(dir.paths(), QStringLiteral("04-12-2026")),
              (QList<EventRow>{{"0002", "04/12/2026", "18:30:00", " ", "B", "X", "20261204"}}));
    EXPECT_EQ(rowsOf(dir.paths(), kTodayKey),
              (QList<EventRow>{{"0003", "05/12/2026", "07:45:00", "X", "", "", "20261205"},
                               {"0001", "05/12/2026", "07:46:00", " ", "C", " ", "20261205"}}));
    EXPECT_FALSE(QFile::exists(dir.path(kFileScarico)));
    EXPECT_TRUE(pc.sim.status().contains("level=top"));

    DownloadOutcome second;
    ASSERT_TRUE(pc.download(request, second));
    EXPECT_EQ(pc.steps, 7);
    EXPECT_EQ(second.store.stored, 0);
    EXPECT_EQ(second.store.duplicates, 4);
    EXPECT_EQ(rowsOf(dir.paths(), kTodayKey).size(), 2);
    EXPECT_EQ(rowsOf(dir.paths(), QStringLiteral("20-12-2025")).size(), 1);
}

// The operator stops a download while a unit on a pseudo-terminal prints a long list in
// bites: the job stops, the rest of the list is read and thrown away, the unit is back at its
// top, and the next download stores it all.
TEST(DownloadEndToEnd, AStopInTheMiddleOfTheListLeavesTheLineCleanForTheNext) {
    constexpr int kEvents = 150;
    QStringList options = {QStringLiteral("--language"), QStringLiteral("1"),
                           QStringLiteral("--pieces"), QStringLiteral("8-16:5")};
    for (int i = 0; i < kEvents; ++i)
        options << QStringLiteral("--event")
                << QStringLiteral("04/12 %1,0001,A,1")
                       .arg(QTime(8, 0).addSecs(i).toString(u"HH:mm:ss"));
    ThroughThePty pc(options);
    ASSERT_TRUE(pc.sim.ok()) << test::SimProgram::path().toStdString();
    const DownloadRequest request{"12345678", kToday, kItalian, kTexts};

    DownloadOutcome stopped;
    EXPECT_EQ(pc.download(request, stopped, 20).code(), Code::Cancelled);
    EXPECT_GE(stopped.counters.items, 20);
    EXPECT_LT(stopped.counters.items, kEvents);
    EXPECT_EQ(stopped.store.handled, 0);
    EXPECT_TRUE(rowsOf(pc.dir.paths(), QStringLiteral("04-12-2026")).isEmpty());
    EXPECT_TRUE(pc.sim.status().contains("level=top"));

    DownloadOutcome whole;
    EXPECT_TRUE(pc.download(request, whole));
    EXPECT_EQ(whole.counters.items, kEvents);
    EXPECT_EQ(rowsOf(pc.dir.paths(), QStringLiteral("04-12-2026")).size(), kEvents);
}

}  // namespace
}  // namespace kvr
