#include <gtest/gtest.h>
#include <QRandomGenerator>

#include "events/eventstore.h"
#include "events/livereader.h"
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
    LiveReaderTest() { port.open(1, QStringLiteral("9600,N,8,1")); }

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
            stream += "\r" + line(i, time.constData()) + "\r\n";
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

TEST(EventStoreTest, LiveEventsAreAppendedAndDownloadsFindThem) {
    test::TempProgramDir dir;
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    EventStore store(dir.paths(), key);
    ASSERT_TRUE(store.openDay(dayKey(12, 5, 2026)));
    const EventRow row{QStringLiteral("0007"),     QStringLiteral("12/05/2026"),
                       QStringLiteral("14:23:45"), QStringLiteral(" "),
                       QStringLiteral("B"),        QStringLiteral(" "),
                       QStringLiteral("20260512")};
    ASSERT_TRUE(store.append(row));
    EXPECT_EQ(store.today()->contains(row.NumUte, row.Ora), true);
    EXPECT_EQ(store.today()->contains(row.NumUte, QStringLiteral("14:23:46")), false);

    // Another connection, opened later, reads what was committed.
    Status s;
    auto db = Database::OpenDatabase(dir.path(u"\\Archivi\\Eventi_12-05-2026.kvr"), key, &s);
    auto rs =
        db->OpenRecordset({QStringLiteral("SELECT * FROM Eventi")}, RecordsetType::Snapshot, &s);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Field(u"Canale"), QStringLiteral("B"));
}

TEST(EventStoreTest, ADamagedDayFileIsNamedAndLeftAlone) {
    test::TempProgramDir dir;
    dir.writeFile(u"\\Archivi\\Eventi_12-05-2026.kvr", "not a database at all");
    EventStore store(dir.paths(), DbKey::forPassphrase(DbKey::defaultPassphrase()));
    EXPECT_EQ(store.openDay(dayKey(12, 5, 2026)).code(), Code::Damaged);
    const Status s = store.append(EventRow{});
    EXPECT_EQ(s.code(), Code::Damaged);
    EXPECT_TRUE(s.detail().contains(QStringLiteral("Eventi_12-05-2026.kvr")));
    EXPECT_EQ(dir.readFile(u"\\Archivi\\Eventi_12-05-2026.kvr"), "not a database at all");
}

}  // namespace
}  // namespace kvr
