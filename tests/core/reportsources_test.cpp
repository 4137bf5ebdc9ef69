// What the event reports print: the last N events of a day with the names of the window's own
// registry snapshot, the search result file in the search window's order, and the very events
// of today's grid.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <limits>

#include "base/lingua.h"
#include "db/database.h"
#include "db/schema.h"
#include "events/eventday.h"
#include "events/lastevents.h"
#include "events/searchresult.h"
#include "events/todayevents.h"
#include "support/support.h"

namespace kvr {
namespace {

// kDay is the dash-separated day key given to EventDay::open and LastEvents::last. kDayFile is
// where that day's file lies in the test folder: it is checked to stay absent after a read, then
// overwritten with junk to test a damaged day.
const QString kDay = QStringLiteral("05-12-2026");
const QString kDayFile = QStringLiteral("\\Archivi\\Eventi_05-12-2026.kvr");
const QString kResultFile = QStringLiteral("\\Archivi\\Eventitmp.$$$");

DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

// Trace: NumUte is k % 3 + 1 padded to four digits, so k=1 gives "0002", k=2 "0003" and k=3
// "0001". The time is 08:00 plus k seconds, so events 1..10 run 08:00:01..08:00:10 in storage
// order. A non-negative `second` replaces k, so two events can share one time.
EventRow event(int k, const QString& channel = QStringLiteral("A"), int second = -1) {
    return {QStringLiteral("%1").arg(k % 3 + 1, 4, 10, QLatin1Char('0')),
            QStringLiteral("05/12/2026"),
            QTime(8, 0).addSecs(second < 0 ? k : second).toString(QStringLiteral("HH:mm:ss")),
            QStringLiteral(" "),
            channel,
            QStringLiteral(" "),
            QStringLiteral("20261205")};
}

class SourcesTest : public ::testing::Test {
  protected:
    // Each test starts from a fresh registry holding only users 0001 (Rossi Mario) and 0002 (Verdi
    // Anna). Events of user 0003 therefore have no names.
    void SetUp() override {
        Lingua().CaricaLingua(kItaliano);
        ASSERT_TRUE(createFromTemplate(dir.paths(), Template::Registry, kAnagrafico, testKey()));
        Status s;
        auto db = Database::OpenDatabase(dir.path(kAnagrafico), testKey(), &s);
        ASSERT_TRUE(db->Execute({QStringLiteral("INSERT INTO Utenti (NumUte, UteAb, Cognome, "
                                                "Nome) VALUES ('0001', ' ', 'Rossi', 'Mario'), "
                                                "('0002', ' ', 'Verdi', 'Anna')")}));
    }
    // Appends the rows to day kDay in the given order. A failed ASSERT here returns only from this
    // helper, not from the calling test.
    void store(const std::vector<EventRow>& rows) {
        Status s;
        auto day = EventDay::open(dir.paths(), testKey(), kDay, &s);
        ASSERT_TRUE(day) << s.detail().toStdString();
        for (const EventRow& r : rows) ASSERT_TRUE(day->append(r));
    }
    // Stores events 1..count, so times rise with k and the last stored is the latest.
    void store(int count) {
        std::vector<EventRow> rows;
        for (int k = 1; k <= count; ++k) rows.push_back(event(k));
        store(rows);
    }

    test::TempProgramDir dir;
};

// "NumUte Ora Cognome" of each row.
QStringList summary(const std::vector<EventReportRow>& rows) {
    QStringList out;
    for (const EventReportRow& r : rows) out << r.NumUte + u' ' + r.Ora + u' ' + r.Cognome;
    return out;
}

// The expected row count is stored - first + 1, whatever n asks for.
struct LastCase {
    const char* name;
    int stored;
    int n;
    int first;  // the first event printed (k), the rest follow to the last stored
};

// Lets gtest print the case by its name instead of dumping the struct's bytes.
void PrintTo(const LastCase& c, std::ostream* os) {
    *os << c.name;
}

class LastEventsCount : public SourcesTest, public ::testing::WithParamInterface<LastCase> {};

TEST_P(LastEventsCount, PrintsTheLastNRowsOfTheDayInItsOrder) {
    const LastCase& c = GetParam();
    store(c.stored);
    LastEvents last(dir.paths(), testKey());
    ASSERT_TRUE(last.open());
    Status s;
    const std::vector<EventReportRow> rows = last.last(kDay, c.n, &s);
    ASSERT_TRUE(s) << s.detail().toStdString();
    // Trace for "three_of_ten": stored 10 and first 8 give 3 rows. They are events 8, 9 and 10,
    // oldest first, and each is matched by time and user.
    ASSERT_EQ(int(rows.size()), c.stored - c.first + 1);
    for (int k = c.first; k <= c.stored; ++k) {
        const EventReportRow& r = rows[std::size_t(k - c.first)];
        EXPECT_EQ(r.Ora, event(k).Ora);
        EXPECT_EQ(r.NumUte, event(k).NumUte);
    }
}

// The third case's n is the count parsed from an 11-digit text, clamped to the int maximum as the
// test below shows. Asking for far more rows than exist still prints all 10.
INSTANTIATE_TEST_SUITE_P(
    Counts, LastEventsCount,
    ::testing::Values(LastCase{"five_of_three_prints_all", 3, 5, 1},
                      LastCase{"three_of_ten_prints_8_to_10", 10, 3, 8},
                      LastCase{"beyond_32_bits_prints_all", 10, lastEventsCount("99999999999"), 1}),
    [](const auto& p) { return std::string(p.param.name); });

// Empty text and all zeros give 0, and leading zeros are skipped. Any value past 2147483647 clamps
// to the int maximum instead of wrapping.
TEST(LastEventsCountText, DigitsGiveACountAndNeverOverflow) {
    constexpr int kMax = std::numeric_limits<int>::max();
    const std::pair<const char*, int> cases[] = {
        {"", 0},           {"0", 0},        {"000", 0},   {"12", 12},
        {"0012", 12},      {"2147483647", kMax}, {"2147483648", kMax},
        {"99999999999999999999999999999", kMax},   {"000000000000000000000000007", 7}};
    for (const auto& [text, n] : cases) EXPECT_EQ(lastEventsCount(QString::fromLatin1(text)), n) << text;
}

TEST_F(SourcesTest, LastEventsCarryTheSnapshotsNamesAndTheSnapshotGoesOnClose) {
    store(3);
    LastEvents last(dir.paths(), testKey());
    ASSERT_TRUE(last.open());
    // Opening the window makes exactly one work file, its copy of the registry.
    EXPECT_EQ(dir.workFiles().size(), 1);  // the snapshot
    // A later edit of the registry is not seen: the window reads its own copy.
    {
        Status s;
        auto db = Database::OpenDatabase(dir.path(kAnagrafico), testKey(), &s);
        ASSERT_TRUE(db->Execute({QStringLiteral("UPDATE Utenti SET Cognome = 'Bianchi'")}));
    }
    Status s;
    // Events 1, 2, 3 are of users 0002, 0003 (not registered), 0001.
    EXPECT_EQ(summary(last.last(kDay, 3, &s)),
              QStringList({"0002 08:00:01 Verdi", "0003 08:00:02 ", "0001 08:00:03 Rossi"}));
    // Closing must delete that copy, leaving the folder with no work files.
    last.close();
    EXPECT_EQ(dir.workFiles(), QStringList());
}

TEST_F(SourcesTest, ADayWithoutFileHasNoEventsAndADamagedOneIsNamed) {
    LastEvents last(dir.paths(), testKey());
    ASSERT_TRUE(last.open());
    Status s;
    EXPECT_TRUE(last.last(kDay, 5, &s).empty());
    EXPECT_TRUE(s);
    // A read of a day with no file returns an empty list with a good status and must not create
    // the file.
    EXPECT_FALSE(QFileInfo::exists(dir.path(kDayFile)));  // reading makes no file

    // A file that is not a database gives Code::Damaged naming that file. Its bytes are left as
    // they were.
    dir.writeFile(kDayFile, "not a database");
    EXPECT_TRUE(last.last(kDay, 5, &s).empty());
    EXPECT_EQ(s.code(), Code::Damaged);
    EXPECT_EQ(s.file(), dir.path(kDayFile));
    EXPECT_EQ(dir.readFile(kDayFile), QByteArray("not a database"));
}

TEST_F(SourcesTest, SearchResultIsReadInTheOrderTheSearchFoundIt) {
    ASSERT_TRUE(createFromTemplate(dir.paths(), Template::SearchResults, kResultFile, testKey()));
    Status s;
    {
        auto db = Database::OpenDatabase(dir.path(kResultFile), testKey(), &s);
        ASSERT_TRUE(db);
        const char* rows[][9] = {
            {"0002", "Verdi", "Anna", " ", "B", "X", "06/12/2026", "07:00:00", "20261206"},
            {"0001", "Rossi", "Mario", "X", "", "", "05/12/2026", "23:00:00", "20261205"},
            {"0001", "Rossi", "Mario", " ", "A", " ", "05/12/2026", "08:00:00", "20261205"}};
        for (const auto& r : rows) {
            QStringList values;
            for (const char* v : r) values << QString::fromLatin1(v);
            ASSERT_TRUE(db->Execute({QStringLiteral("INSERT INTO Eventi (NumUte, Cognome, Nome, "
                                                    "AbUte, Canale, AbCh, Data, Ora, DataOrd) "
                                                    "VALUES (?,?,?,?,?,?,?,?,?)"),
                                     values}));
        }
    }
    // The bytes before reading are kept to show that reading does not write to the result file.
    const QByteArray before = dir.readFile(kResultFile);
    const std::vector<EventReportRow> rows = readSearchResult(dir.path(kResultFile), testKey(), &s);
    ASSERT_TRUE(s) << s.detail().toStdString();
    // As the grid shows them: never sorted again, whatever the dates and times say.
    EXPECT_EQ(summary(rows), QStringList({"0002 07:00:00 Verdi", "0001 23:00:00 Rossi",
                                          "0001 08:00:00 Rossi"}));
    // The whole second row is compared, so the "X" flag and the empty channel fields must come
    // back unchanged, not trimmed or replaced.
    EXPECT_EQ(rows[1], (EventReportRow{"0001", "Rossi", "Mario", "X", "", "", "05/12/2026",
                                       "23:00:00"}));
    EXPECT_EQ(dir.readFile(kResultFile), before);

    // A result file that does not exist yields no rows and a failing status.
    EXPECT_TRUE(readSearchResult(dir.path(u"\\Archivi\\none.$$$"), testKey(), &s).empty());
    EXPECT_FALSE(s);
}

TEST_F(SourcesTest, TodaysReportPrintsEachEventOfTheGridEvenTwoInOneSecond) {
    // One user, one second, two channels: a look-up by user and time would print the first
    // event twice and lose the second.
    store({event(1, QStringLiteral("A"), 5), event(1, QStringLiteral("B"), 5)});
    TodayEvents today(dir.paths(), testKey());
    ASSERT_TRUE(today.open(kDay));
    // The grid is given room for 25 rows before refresh, so both stored events fit.
    today.setRowCount(25);
    ASSERT_TRUE(today.refresh());
    ASSERT_EQ(today.events().size(), 2u);
    EXPECT_EQ(today.events()[0].Canale, QStringLiteral("A"));
    EXPECT_EQ(today.events()[1].Canale, QStringLiteral("B"));
    // event(1) belongs to user 0002. The second row must carry that user's own names, not be
    // skipped or copied from the first.
    EXPECT_EQ(today.events()[1].Cognome, QStringLiteral("Verdi"));
    EXPECT_EQ(today.events()[1].Nome, QStringLiteral("Anna"));
}

}  // namespace
}  // namespace kvr
