#include <gtest/gtest.h>
#include <QRandomGenerator>

#include "base/lingua.h"
#include "base/settings.h"
#include "base/routines.h"
#include "events/eventstore.h"
#include "events/livereader.h"
#include "link/detection.h"
#include "link/unitlink.h"
#include "support/scriptedport.h"
#include "support/support.h"

namespace kvr {
namespace {

using test::ScriptedPort;

const QByteArray kPrompt = "\r\nINTRODURRE PASSWORD: ........" + QByteArray(8, '\b');

QByteArray line(int user, const char* time = "14:23:45") {
    return "12/05 - UTENTE #" + QByteArray::number(user).rightJustified(4, '0') +
           " CANALE \"B Attivato " + time;
}

// The reader on a port whose other end the test writes, storing into a list.
class LiveReaderTest : public ::testing::Test {
  protected:
    LiveReaderTest() { EXPECT_TRUE(port.open(1, QStringLiteral("9600,N,8,1"))); }

    void feed(const QByteArray& bytes) {
        port.arrive(bytes);
        reader.onData(port, clock, hooks());
    }
    LiveReader::Hooks hooks() {
        LiveReader::Hooks h;
        h.store = [this](const EventRow& row) {
            stored.append(row);
            return storeResult;
        };
        h.reported = [this](const QByteArray& l, const EventRow&, const Status& s) {
            reported.append(l);
            reportedOk.append(s.isOk());
        };
        return h;
    }

    VirtualClock clock;
    bool escAnswered = true;
    ScriptedPort port{clock, [this](const QByteArray& w) {
                          if (w == "\t") return kPrompt;
                          return w == "\x1b" && escAnswered ? QByteArray("\r\n]") : QByteArray();
                      }};
    LiveReader reader{"Attivato", [] { return QDate(2026, 5, 12); }};
    QList<EventRow> stored;
    QList<QByteArray> reported;
    QList<bool> reportedOk;
    Status storeResult;
};

TEST_F(LiveReaderTest, BackToBackLinesAreAllKept) {
    feed(line(1) + "\r\n" + line(2) + "\r\n" + line(3).left(20));
    feed(line(3).mid(20) + "\r\n");
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].NumUte, QStringLiteral("0001"));
    EXPECT_EQ(stored[2].NumUte, QStringLiteral("0003"));
    EXPECT_EQ(stored[2].Data, QStringLiteral("12/05/2026"));
    EXPECT_EQ(reported[1], line(2));
}

TEST_F(LiveReaderTest, NoiseNeverSpoilsTheLineAfterIt) {
    struct Case {
        const char* name;
        QByteArray before;
    };
    const Case cases[] = {
        {"text ending in CR", "SOMETHING ELSE\r"},
        {"NUL bytes and line feeds", QByteArray("\0\0\n\n", 4)},
        {"control characters ending in CR", "\x01\x02\x1b[2J\r"},
        {"a very long line without CR", QByteArray(5000, 'x')},
        {"high bytes", "\xe0\xff\x80\r"},
    };
    for (const Case& c : cases) {
        stored.clear();
        feed(c.before);
        feed("\r" + line(7) + "\r\n");
        ASSERT_EQ(stored.size(), 1) << c.name;
        EXPECT_EQ(stored[0].NumUte, QStringLiteral("0007")) << c.name;
        EXPECT_LE(reader.buffer().size(), LiveReader::kMaxLine) << c.name;
    }
}

// What the unit or the line puts in front of a line without a CR of its own.
TEST_F(LiveReaderTest, WhatComesBeforeALineIsDroppedAndTheLineKept) {
    struct Case {
        const char* name;
        QByteArray before;
        bool stored;
    };
    QByteArray burst(700, Qt::Uninitialized);
    for (qsizetype i = 0; i < burst.size(); ++i) burst[i] = char(0x80 + (i * 37) % 128);
    const Case cases[] = {
        {"the console's prompt and a space", "] ", true},
        {"a space", " ", true},
        {"BEL", "\a", true},
        {"XON and XOFF", "\x11\x13", true},
        {"an escape sequence", "\x1b[2J", true},
        {"a lone backspace", "\b", true},
        {"seven backspaces", QByteArray(7, '\b'), true},
        {"0xFF", "\xff", true},
        {"digits", "1212", true},
        {"a date-like text", "01/02 - ", true},
        {"a whole event without its CR", line(9, "10:00:00").replace("12/05", "01/02"), true},
        {"the tail of a run longer than the line limit", QByteArray(600, 'x'), true},
        {"a burst of high bytes", burst, true},
        {"the password prompt", kPrompt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stored.clear();
        reported.clear();
        feed(c.before + line(7) + "\r\n");
        if (!c.stored) {
            EXPECT_TRUE(stored.isEmpty());
            feed(line(7) + "\r\n");  // the console is back at the top: the next line is kept
        }
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].NumUte, QStringLiteral("0007"));
        EXPECT_EQ(stored[0].Data, QStringLiteral("12/05/2026"));
        EXPECT_EQ(reported[0], line(7));
        EXPECT_TRUE(reader.buffer().isEmpty());
    }
}

TEST_F(LiveReaderTest, ARunWithoutCrKeepsOnlyItsTail) {
    feed(QByteArray(5000, 'x'));
    EXPECT_EQ(reader.buffer().size(), LiveReader::kMaxLine);
    // A line longer than the limit has lost its head: it is no event.
    feed("12/05 - UTENTE #0007 " + QByteArray(600, 'x') + " 14:23:45\r\n");
    EXPECT_TRUE(stored.isEmpty());
}

TEST_F(LiveReaderTest, APasswordPromptIsTakenBackToTheTop) {
    feed(line(1).left(12) + kPrompt);
    // ESC until "]" came back, then one more ESC; the broken line is gone.
    EXPECT_EQ(port.written(), "\x1b\x1b");
    EXPECT_TRUE(reader.buffer().isEmpty());
    feed(line(2) + "\r\n");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].NumUte, QStringLiteral("0002"));
}

TEST_F(LiveReaderTest, ASilentConsoleGetsABoundedNumberOfEscapes) {
    escAnswered = false;
    feed(kPrompt);
    EXPECT_EQ(port.written().count('\x1b'), ConsoleLimits{}.maxResends + 1 + 1);
}

TEST_F(LiveReaderTest, AFailedStoreIsReportedNotHidden) {
    storeResult =
        Status(Code::Damaged, QStringLiteral("Eventi_12-05-2026.kvr: file is not a database"));
    feed(line(4) + "\r\n");
    ASSERT_EQ(reported.size(), 1);
    EXPECT_FALSE(reportedOk[0]);
}

// Random bytes with real event lines among them: exactly the real lines are stored.
TEST_F(LiveReaderTest, ARandomStreamStoresOnlyTheRealLines) {
    QRandomGenerator random(20261213);
    QList<QString> sent;
    QByteArray stream;
    for (int i = 0; i < 300; ++i) {
        QByteArray noise(int(random.bounded(200)), Qt::Uninitialized);
        for (char& c : noise) {
            c = char(random.bounded(256));
            if (c == '\b') c = ' ';  // eight backspaces in a row would be the prompt
        }
        stream += noise;
        if (i % 3 == 0) {
            const QByteArray time = QByteArray::number(10 + i % 10) + ":" +
                                    QByteArray::number(10 + i % 50) + ":" +
                                    QByteArray::number(10 + i % 50);
            // Straight after the noise, without a line end in front.
            stream += line(i, time.constData()) + "\r\n";
            sent.append(QString::number(i).rightJustified(4, QLatin1Char('0')) + QLatin1Char('@') +
                        QString::fromLatin1(time));
        }
    }
    for (qsizetype at = 0; at < stream.size(); at += 37) feed(stream.mid(at, 37));
    QList<QString> got;
    for (const EventRow& r : stored) got.append(r.NumUte + QLatin1Char('@') + r.Ora);
    for (const QString& s : sent) EXPECT_TRUE(got.contains(s)) << s.toStdString();
    for (const EventRow& r : stored) {
        EXPECT_TRUE(sent.contains(r.NumUte + QLatin1Char('@') + r.Ora))
            << "stored from noise: " << r.NumUte.toStdString() << " " << r.Ora.toStdString();
    }
}

// The presence check falls due while the reader holds part of a line: the link hands the
// reader what is waiting and lets the line end before the check speaks.
TEST_F(LiveReaderTest, AConversationNeverCutsALineBeingReceived) {
    struct Case {
        const char* name;
        QByteArray held;   // read by the reader before the check is due
        QByteArray later;  // arrives 200 ms after the check is due
        QStringList stored;
        int mostWaitMs;  // from the check falling due to its end
    };
    const int conversationMs = 50;
    const Case cases[] = {
        {"the rest of the line still to come",
         line(7).left(20),
         line(7).mid(20) + "\r\n",
         {"0007"},
         200 + conversationMs},
        {"the date still to come", "]1", line(7).mid(1) + "\r\n", {"0007"}, 200 + conversationMs},
        {"two lines, the second still coming",
         line(7) + "\r\n" + line(8).left(5),
         line(8).mid(5) + "\r\n",
         {"0007", "0008"},
         200 + conversationMs},
        {"a line whose rest never comes",
         line(7).left(20),
         {},
         {},
         LiveReader::kLineQuietMs + conversationMs},
        {"the prompt, no line", "]", {}, {}, conversationMs},
    };
    Impostazioni imp;
    imp.NumCom = 1;
    imp.Settings = QStringLiteral("9600,N,8,1");
    imp.Lingua = kItaliano;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPort unitPort{clock, [](const QByteArray& w) {
                                  if (w == "\t") return kPrompt;
                                  return w == "\x1b" ? QByteArray("\r\n]") : QByteArray();
                              }};
        ASSERT_TRUE(unitPort.open(1, imp.Settings));
        const auto link = UnitLink::inlined(unitPort, unitPort, clock);
        LiveReader live{"Attivato", [] { return QDate(2026, 5, 12); }};
        QStringList got;
        bool afterTheCheck = false;
        LiveReader::Hooks h;
        h.store = [&](const EventRow& row) {
            got.append(row.NumUte);
            afterTheCheck = afterTheCheck || !unitPort.written().isEmpty();
            return Status::ok();
        };
        QObject window;
        link->setIdleReader(
            &window, [&](LinkSession& s) { live.onData(s.conKvr, s.clock, h); },
            [&](LinkSession& s) { live.finishLine(s.conKvr, s.clock, h); });

        unitPort.arrive(c.held);
        link->pumpIdle();
        if (!c.later.isEmpty()) unitPort.arrive(c.later, 200);
        const qint64 due = clock.nowMs();
        bool found = false;
        chkConKVR(*link, imp, &window, [&](bool f) { found = f; });
        EXPECT_TRUE(found);
        EXPECT_TRUE(unitPort.written().contains("\t"));  // the check did wake the unit
        EXPECT_EQ(got, c.stored);
        EXPECT_FALSE(afterTheCheck);
        EXPECT_LE(clock.nowMs() - due, c.mostWaitMs);
        // What the check left behind spoils nothing.
        unitPort.arrive(line(9) + "\r\n");
        link->pumpIdle();
        EXPECT_EQ(got.last(), QStringLiteral("0009"));
    }
}

EventRow eventOf(const char* date, const char* time, const char* channel = "B") {
    return {QStringLiteral("0007"),      QString::fromLatin1(date),
            QString::fromLatin1(time),   QStringLiteral(" "),
            QString::fromLatin1(channel), QStringLiteral(" "),
            DataOrdinabile(QString::fromLatin1(date))};
}

TEST(EventStoreTest, LiveEventsAreAppendedAndDownloadsFindThem) {
    test::TempProgramDir dir;
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    EventStore store(dir.paths(), key);
    ASSERT_TRUE(store.openDay(dayKey(12, 5, 2026)));
    const EventRow row = eventOf("12/05/2026", "14:23:45");
    bool added = false;
    ASSERT_TRUE(store.append(row, &added));
    EXPECT_TRUE(added);
    EXPECT_EQ(store.today()->contains(row), true);
    EXPECT_EQ(store.today()->contains(eventOf("12/05/2026", "14:23:46")), false);

    // Another connection, opened later, reads what was committed.
    Status s;
    auto db = Database::OpenDatabase(dir.path(u"\\Archivi\\Eventi_12-05-2026.kvr"), key, &s);
    auto rs =
        db->OpenRecordset({QStringLiteral("SELECT * FROM Eventi")}, RecordsetType::Snapshot, &s);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Field(u"Canale"), QStringLiteral("B"));
}

// Whatever day is current, an event goes to the file of its own date, once; another channel in
// the same second is another event.
TEST(EventStoreTest, EachEventGoesOnceToTheFileOfItsOwnDate) {
    test::TempProgramDir dir;
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    EventStore store(dir.paths(), key);
    ASSERT_TRUE(store.openDay(dayKey(31, 5, 2026)));
    const EventRow events[] = {
        eventOf("01/06/2026", "00:00:28"),       eventOf("31/05/2026", "23:59:58"),
        eventOf("01/06/2026", "00:00:28"),       eventOf("01/06/2026", "00:00:28", "A"),
        eventOf("30/05/2026", "12:00:00"),       eventOf("29/05/2026", "12:00:00"),
        eventOf("28/05/2026", "12:00:00"),       eventOf("01/06/2026", "00:00:28"),
    };
    int added = 0;
    for (const EventRow& e : events) {
        bool one = false;
        ASSERT_TRUE(store.append(e, &one));
        added += one;
    }
    EXPECT_EQ(added, 6);
    const auto count = [&](const char* day) {
        Status st;
        auto db = Database::OpenDatabase(dir.path(dayFilePath(QString::fromLatin1(day))), key, &st,
                                         OpenMode::ReadOnly);
        QString n;
        if (db) (void)db->QueryValue({QStringLiteral("SELECT count(*) FROM Eventi")}, &n);
        return n.toInt();
    };
    EXPECT_EQ(count("01-06-2026"), 2);
    EXPECT_EQ(count("31-05-2026"), 1);
    EXPECT_EQ(count("30-05-2026"), 1);
    EXPECT_EQ(count("28-05-2026"), 1);
    // The current day stays open among the others.
    EXPECT_EQ(store.dayKey(), QStringLiteral("31-05-2026"));
    ASSERT_TRUE(store.today());
    EXPECT_EQ(store.today()->key(), QStringLiteral("31-05-2026"));
}

TEST(EventStoreTest, ADamagedDayFileIsNamedAndLeftAlone) {
    test::TempProgramDir dir;
    dir.writeFile(u"\\Archivi\\Eventi_12-05-2026.kvr", "not a database at all");
    EventStore store(dir.paths(), DbKey::forPassphrase(DbKey::defaultPassphrase()));
    EXPECT_EQ(store.openDay(dayKey(12, 5, 2026)).code(), Code::Damaged);
    const Status s = store.append(eventOf("12/05/2026", "10:00:00"));
    EXPECT_EQ(s.code(), Code::Damaged);
    EXPECT_TRUE(s.detail().contains(QStringLiteral("Eventi_12-05-2026.kvr")));
    EXPECT_EQ(dir.readFile(u"\\Archivi\\Eventi_12-05-2026.kvr"), "not a database at all");
}

}  // namespace
}  // namespace kvr
