/*
 * Tests the content of the window of today's events (TodayEvents) over one day file (EventDay) and
 * the registry, in a temporary program folder. Each test creates the registry from its template
 * with user 0007, writes events through the day file's own connection, then opens TodayEvents for
 * the day, sets its row count and refreshes it. The order open, setRowCount, refresh is kept by
 * every test, and close removes the registry snapshot that open leaves among the work files. The
 * cases cover which events fill the rows and in what order, cell texts from the language table,
 * names from the snapshot, and missing or unreadable day files.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "base/lingua.h"
#include "db/database.h"
#include "db/schema.h"
#include "events/eventday.h"
#include "events/todayevents.h"
#include "support/support.h"

namespace kvr {
namespace {

// kDay is the day name given to both EventDay::open and TodayEvents::open; kDayFile is the file it
// maps to, relative to the program folder, as the damaged cases check through failedFile.
const QString kDay = QStringLiteral("05-12-2026");
const QString kDayFile = QStringLiteral("\\Archivi\\Eventi_05-12-2026.kvr");

// One key for the registry and the day file alike; the "another_key" case writes a day file with a
// different passphrase so that this key cannot read it.
DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

// Event number k of a test day: its own time (08:00:00 + k seconds) and user number, so that a
// row tells which event it shows.
EventRow event(int k, const QString& numUte = {}) {
    // Example: k = 30 gives 08:00:30 and the user number "0030"; k = 7 gives "0007", the one user
    // in the registry. The date is the same for every k, so only Ora and NumUte tell events apart.
    const QTime t = QTime(8, 0).addSecs(k);
    return {
        numUte.isEmpty() ? QStringLiteral("%1").arg(k % 10000, 4, 10, QLatin1Char('0')) : numUte,
        QStringLiteral("05/12/2026"),
        t.toString(QStringLiteral("HH:mm:ss")),
        QStringLiteral(" "),
        QStringLiteral("A"),
        QStringLiteral(" "),
        QStringLiteral("20261205")};
}

// The dataOra text a row is expected to show, e.g. k = 5 gives "05/12/2026 - 08:00:05".
QString oraOf(int k) {
    return QStringLiteral("05/12/2026 - ") + event(k).Ora;
}

// A program folder with a registry, the day file filled through the live path's own
// connection, and the window's content over them.
class TodayTest : public ::testing::Test {
  protected:
    // Italian is loaded so that the expected cell texts are the Italian ones; an ASSERT failing
    // here stops the test before its body runs.
    void SetUp() override {
        Lingua().CaricaLingua(kItaliano);
        ASSERT_TRUE(createFromTemplate(dir.paths(), Template::Registry, kAnagrafico, testKey()));
        addUser(QStringLiteral("0007"), QStringLiteral("Rossi"), QStringLiteral("Mario"));
    }
    // The language is process-wide state that TodayInformation changes, so Italian is loaded again
    // for the next test.
    void TearDown() override { Lingua().CaricaLingua(kItaliano); }

    // Each call opens its own connection; a window already open does not see the new user until it
    // opens again.
    void addUser(const QString& num, const QString& cognome, const QString& nome) {
        Status s;
        auto db = Database::OpenDatabase(dir.path(kAnagrafico), testKey(), &s);
        ASSERT_TRUE(db) << s.detail().toStdString();
        ASSERT_TRUE(db->Execute({QStringLiteral("INSERT INTO Utenti (NumUte, UteAb, Cognome, "
                                                "Nome) VALUES (?, ' ', ?, ?)"),
                                 {num, cognome, nome}}));
    }
    // Opens the day file on first use and keeps it open; calling day() is what brings the file
    // into being, so tests that never call it have no day file.
    EventDay& day() {
        if (!day_) {
            Status s;
            day_ = EventDay::open(dir.paths(), testKey(), kDay, &s);
            EXPECT_TRUE(s) << s.detail().toStdString();
        }
        return *day_;
    }
    // Appends events from..to inclusive within one begin/commit pair; each event gets the time and
    // number event(k) gives it.
    void append(int from, int to) {
        ASSERT_TRUE(day().begin());
        for (int k = from; k <= to; ++k) ASSERT_TRUE(day().append(event(k)));
        ASSERT_TRUE(day().commit());
    }
    // Opens the window and sets its rows without refreshing, so each test decides when the first
    // refresh happens.
    TodayEvents& opened(int rowCount = 25) {
        const Status s = today.open(kDay);
        EXPECT_TRUE(s) << s.detail().toStdString();
        today.setRowCount(rowCount);
        return today;
    }
    // Checks that the rows show events first..last, numbered 1, 2, 3 ...
    void expectEvents(int first, int last) {
        // The row count must be last - first + 1; row i must be numbered i + 1 and show event
        // first + i, e.g. (7, 31) expects 25 rows with event 7 in row 1.
        const auto& rows = today.rows();
        ASSERT_EQ(int(rows.size()), last - first + 1);
        for (int i = 0; i < int(rows.size()); ++i) {
            EXPECT_EQ(rows[i].numero, QString::number(i + 1));
            EXPECT_EQ(rows[i].dataOra, oraOf(first + i)) << "row " << i + 1;
        }
    }

    test::TempProgramDir dir;
    std::unique_ptr<EventDay> day_;
    TodayEvents today{dir.paths(), testKey()};
};

// ---------------------------------------------------------------------------------------------
// Which events the rows hold

struct FillCase {
    // Number of events written, rows of the window, and which event must land in row 1.
    int events;
    int rowCount;
    int firstShown;  // the event in row 1; rows after the last event stay empty
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.events << " events, " << c.rowCount << " rows";
}

class TodayFill : public TodayTest, public ::testing::WithParamInterface<FillCase> {};

// Writes events 1..events in one transaction, then checks that a single refresh shows the last
// ones in time order.
TEST_P(TodayFill, RowsHoldTheLastEventsInOrderNumberedFromOne) {
    const FillCase c = GetParam();
    append(1, c.events);
    opened(c.rowCount);
    EXPECT_TRUE(today.refresh());
    expectEvents(c.firstShown, c.events);
}

// firstShown is events - rowCount + 1 when the events exceed the rows, else 1: {30, 25} gives 6,
// {1000, 1} gives 1000.
INSTANTIATE_TEST_SUITE_P(Today, TodayFill,
                         ::testing::Values(FillCase{10, 25, 1},  // rows 11-25 empty
                                           FillCase{25, 25, 1},  // exactly full
                                           FillCase{26, 25, 2},  // one too many
                                           FillCase{30, 25, 6},  // events 6-30 as 1-25
                                           FillCase{1000, 1, 1000}),
                         [](const auto& param_info) {
                             // Gives names such as events30_rows25, unique per case and made only
                             // of characters allowed in a test name.
                             return "events" + std::to_string(param_info.param.events) + "_rows" +
                                    std::to_string(param_info.param.rowCount);
                         });

// day() creates an empty day file so that open finds it; refresh reports false while there are no
// rows, then true once one event is stored.
TEST_F(TodayTest, AnEmptyDayFillsNothingUntilItsFirstEvent) {
    day();
    opened();
    EXPECT_FALSE(today.refresh());
    EXPECT_TRUE(today.rows().empty());
    append(1, 1);
    EXPECT_TRUE(today.refresh());
    expectEvents(1, 1);
}

// With 30 events and 25 rows the window shows 6-30; one more event makes it 7-31, so row i must
// now hold what row i + 1 held before.
TEST_F(TodayTest, ANewEventShiftsEveryRowUpAndAnIdleRefreshRewritesNothing) {
    append(1, 30);
    opened();
    ASSERT_TRUE(today.refresh());
    const std::vector<TodayRow> before = today.rows();

    EXPECT_FALSE(today.refresh());  // nothing new
    EXPECT_EQ(today.rows(), before);

    append(31, 31);  // through the other connection, as the live path stores it
    EXPECT_TRUE(today.refresh());
    expectEvents(7, 31);
    // Only the first 24 rows are compared: the last one now holds the new event 31.
    for (int i = 0; i + 1 < 25; ++i) {
        EXPECT_EQ(today.rows()[i].dataOra, before[i + 1].dataOra);
        EXPECT_EQ(today.rows()[i].numUte, before[i + 1].numUte);
    }
    EXPECT_FALSE(today.refresh());
}

// The four events are appended outside any transaction with times 08:00:10, :20, :05, :20; with
// three rows the latest three by time are 0001, 0002 and 0004, the tie kept in arrival order and
// 0003 falling off.
TEST_F(TodayTest, OrderIsDataOraThenArrivalNotArrivalAlone) {
    // A downloaded event stored after the live ones but earlier in the day, and two events in
    // the same second.
    ASSERT_TRUE(day().append(event(10, QStringLiteral("0001"))));
    ASSERT_TRUE(day().append(event(20, QStringLiteral("0002"))));
    ASSERT_TRUE(day().append(event(5, QStringLiteral("0003"))));
    ASSERT_TRUE(day().append(event(20, QStringLiteral("0004"))));
    opened(3);
    ASSERT_TRUE(today.refresh());
    const auto& rows = today.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].numUte, QStringLiteral("0001"));
    EXPECT_EQ(rows[1].numUte, QStringLiteral("0002"));
    EXPECT_EQ(rows[2].numUte, QStringLiteral("0004"));

    // A late event takes its place by its time among the shown rows, not the bottom row.
    ASSERT_TRUE(day().append(event(15, QStringLiteral("0005"))));
    EXPECT_TRUE(today.refresh());
    EXPECT_EQ(today.rows()[0].numUte, QStringLiteral("0005"));
    EXPECT_EQ(today.rows()[2].numUte, QStringLiteral("0004"));
}

// A new row count makes the next refresh report a change with no new event, and five rows then
// hold events 26-30.
TEST_F(TodayTest, ChangingTheRowCountFillsAgainWithTheNewCount) {
    append(1, 30);
    opened(25);
    ASSERT_TRUE(today.refresh());
    today.setRowCount(5);
    EXPECT_TRUE(today.refresh());
    expectEvents(26, 30);
}

// ---------------------------------------------------------------------------------------------
// Cell texts

struct InfoCase {
    // name labels the case; lingua is the language to load; abUte, canale and abCh go into the
    // event's AbUte, Canale and AbCh; expected is the informazione text.
    const char* name;
    int lingua;
    const char* abUte;
    const char* canale;
    const char* abCh;
    const char* expected;
};

void PrintTo(const InfoCase& c, std::ostream* os) {
    *os << c.name;
}

class TodayInformation : public TodayTest, public ::testing::WithParamInterface<InfoCase> {};

// The language is loaded after the event is stored and before the window opens.
TEST_P(TodayInformation, TextComesFromTheLanguageTable) {
    const InfoCase c = GetParam();
    EventRow row = event(1);
    row.AbUte = QString::fromLatin1(c.abUte);
    row.Canale = QString::fromLatin1(c.canale);
    row.AbCh = QString::fromLatin1(c.abCh);
    ASSERT_TRUE(day().append(row));
    Lingua().CaricaLingua(c.lingua);
    opened();
    ASSERT_TRUE(today.refresh());
    ASSERT_EQ(today.rows().size(), 1u);
    EXPECT_EQ(today.rows()[0].informazione, QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Today, TodayInformation,
    ::testing::Values(InfoCase{"disabled user", kItaliano, "X", "", "", "CODICE DISABILITATO"},
                      InfoCase{"channel B disabled", kItaliano, " ", "B", "X",
                               "CANALE B DISABILITATO"},
                      InfoCase{"channel A", kItaliano, " ", "A", " ", "CANALE A"},
                      InfoCase{"only X means disabled", kItaliano, " ", "C", "x", "CANALE C"},
                      InfoCase{"english channel", kInglese, " ", "B", "X", "CHANNEL B DISABLED"},
                      InfoCase{"english user", kInglese, "X", "", "", "CODE DISABLED"}),
    [](const auto& param_info) {
        // Spaces become underscores because a test name may hold only letters, digits and
        // underscores.
        std::string n = param_info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// Names are looked up in a copy of the registry taken when the window opens, which is the one work
// file counted below.
TEST_F(TodayTest, NamesComeFromTheSnapshotTakenAtOpening) {
    ASSERT_TRUE(day().append(event(1, QStringLiteral("0007"))));
    ASSERT_TRUE(day().append(event(2, QStringLiteral("0099"))));
    opened();
    ASSERT_TRUE(today.refresh());
    EXPECT_EQ(today.rows()[0].nominativo, QStringLiteral("Rossi Mario"));
    // A number not in the registry shows a single space as its name.
    EXPECT_EQ(today.rows()[1].nominativo, QStringLiteral(" "));  // not in the registry
    EXPECT_EQ(dir.workFiles().size(), 1);                         // the snapshot

    // Edits of the registry while the window is open are not seen until it opens again.
    {
        Status s;
        auto db = Database::OpenDatabase(dir.path(kAnagrafico), testKey(), &s);
        ASSERT_TRUE(db->Execute({QStringLiteral("UPDATE Utenti SET Cognome = ? WHERE NumUte = ?"),
                                 {QStringLiteral("Bianchi"), QStringLiteral("0007")}}));
    }
    addUser(QStringLiteral("0099"), QStringLiteral("Verdi"), QStringLiteral("Anna"));
    ASSERT_TRUE(day().append(event(3, QStringLiteral("0007"))));
    ASSERT_TRUE(today.refresh());
    EXPECT_EQ(today.rows()[0].nominativo, QStringLiteral("Rossi Mario"));
    EXPECT_EQ(today.rows()[1].nominativo, QStringLiteral(" "));
    EXPECT_EQ(today.rows()[2].nominativo, QStringLiteral("Rossi Mario"));

    // Closing deletes the snapshot; opening again takes a new one, which holds the renamed user
    // and the user added meanwhile.
    today.close();
    EXPECT_EQ(dir.workFiles(), QStringList());
    opened();
    ASSERT_TRUE(today.refresh());
    EXPECT_EQ(today.rows()[0].nominativo, QStringLiteral("Bianchi Mario"));
    EXPECT_EQ(today.rows()[1].nominativo, QStringLiteral("Verdi Anna"));
}

TEST_F(TodayTest, AnEarlierVersionsSnapshotIsNotRead) {
    // A file named AnaCon2.kvr that is not a database does not stop the window from opening or
    // from finding names in the registry.
    dir.writeFile(u"\\Archivi\\AnaCon2.kvr", "not a database");
    append(1, 1);
    opened();
    ASSERT_TRUE(today.refresh());
    // event(1) gives user number 0001, which is not in the registry.
    EXPECT_EQ(today.rows()[0].nominativo, QStringLiteral(" "));  // user 0001
    ASSERT_TRUE(day().append(event(2, QStringLiteral("0007"))));
    ASSERT_TRUE(today.refresh());
    EXPECT_EQ(today.rows()[1].nominativo, QStringLiteral("Rossi Mario"));
}

// ---------------------------------------------------------------------------------------------
// Missing and unreadable day files

TEST_F(TodayTest, AMissingDayFileShowsNothingAndIsNotCreated) {
    // No day() call here, so there is no day file; open still returns a good status, takes the
    // snapshot and reports no day.
    opened();
    EXPECT_FALSE(today.hasDay());
    EXPECT_FALSE(today.refresh());
    EXPECT_TRUE(today.rows().empty());
    EXPECT_FALSE(QFileInfo::exists(dir.path(kDayFile)));
    EXPECT_EQ(dir.workFiles().size(), 1);  // the snapshot
    today.close();
    EXPECT_EQ(dir.workFiles(), QStringList());
}

struct DamagedCase {
    const char* name;
    // Writes the unreadable day file and returns its bytes, or an empty array when it could not be
    // made, which the test's first ASSERT rejects.
    QByteArray (*make)(const test::TempProgramDir&);
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class TodayDamaged : public TodayTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(TodayDamaged, IsNamedInTheErrorAndLeftUntouched) {
    // The window must report Damaged, name the day file in failedFile, refresh nothing, and leave
    // the file's bytes as they were after close.
    const QByteArray bytes = GetParam().make(dir);
    ASSERT_FALSE(bytes.isEmpty());
    const Status s = today.open(kDay);
    today.setRowCount(25);
    EXPECT_EQ(s.code(), Code::Damaged) << s.detail().toStdString();
    EXPECT_EQ(today.failedFile(), dir.path(kDayFile));
    EXPECT_FALSE(today.hasDay());
    EXPECT_FALSE(today.refresh());
    today.close();
    EXPECT_EQ(dir.readFile(kDayFile), bytes);
}

INSTANTIATE_TEST_SUITE_P(Today, TodayDamaged,
                         ::testing::Values(DamagedCase{"garbage",
                                                       [](const test::TempProgramDir& d) {
                                                           // 8192 bytes filled from a fixed formula, so every
                                                           // run writes the same content that is not a
                                                           // database.
                                                           QByteArray b(8192, '\0');
                                                           for (int i = 0; i < b.size(); ++i)
                                                               b[i] = char((i * 131 + 7) & 0xFF);
                                                           d.writeFile(kDayFile, b);
                                                           return d.readFile(kDayFile);
                                                       }},
                                           DamagedCase{"another_key",
                                                       [](const test::TempProgramDir& d) {
                                                           // A genuine day file written with another
                                                           // passphrase; reset closes it so that its bytes are
                                                           // complete on disk before they are read back.
                                                           const DbKey other = DbKey::forPassphrase(
                                                               QStringLiteral("altra chiave"));
                                                           Status s;
                                                           auto e = EventDay::open(d.paths(), other,
                                                                                   kDay, &s);
                                                           if (!e || !e->append(event(1)))
                                                               return QByteArray();
                                                           e.reset();
                                                           return d.readFile(kDayFile);
                                                       }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kvr
