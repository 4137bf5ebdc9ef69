// The event search without its window: the checks of the criteria, the days a range reaches,
// the rows it copies with the users' names, the files it cannot read, and a stop part-way.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "base/lingua.h"
#include "base/workfiles.h"
#include "db/database.h"
#include "db/schema.h"
#include "events/eventsearch.h"
#include "events/searchresult.h"
#include "events/userdirectory.h"
#include "support/eventfiles.h"
#include "support/support.h"

// Readable texts in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kvr {
namespace {

// Every file the tests create or read (registry, day files, result) is opened with this one key,
// so a file made with any other key cannot be read by the search.
DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

// Every test day holds the same five events (test::kSampleDay). 0007 is registered, 0009 is a
// disabled code, 0042 is nobody's.
const std::vector<test::StoredEvent>& kDayEvents = test::kSampleDay;
// The users of a test day, in time order.
const QStringList kInTimeOrder = {QStringLiteral("0007"), QStringLiteral("0009"),
                                  QStringLiteral("0042")};
// The five stored days cross the end of 2003 and run through a leap February into March 2004. They
// also include one day a year later, so ranges can test year ends and 29 February.
const QStringList kDays = {QStringLiteral("31/12/2003"), QStringLiteral("28/02/2004"),
                           QStringLiteral("29/02/2004"), QStringLiteral("01/03/2004"),
                           QStringLiteral("02/03/2005")};

// Fixture shared by every search test. Members initialise in declaration order, so dir must stay
// above users and result, whose initialisers call paths() on it.
class EventSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The criteria messages below are compared as Italian text, so that language is loaded
        // first.
        Lingua().CaricaLingua(kItaliano);
        ASSERT_TRUE(test::addUser(paths(), testKey(), QStringLiteral("0007"),
                                  QStringLiteral("D'Angelo"), QStringLiteral("Mario")));
        ASSERT_TRUE(test::addUser(paths(), testKey(), QStringLiteral("0009"),
                                  QStringLiteral("Bianchi"), QString()));
        for (const QString& day : kDays)
            ASSERT_TRUE(test::writeDay(paths(), testKey(), day, kDayEvents));
        // The directory is opened after both users are added because it reads names into a
        // snapshot when it opens. Users added later stay unseen until it is opened again, as later
        // tests do.
        ASSERT_TRUE(users.open());
    }
    AppPaths paths() const { return dir.paths(); }

    // Base criteria for a day range with the times 06:00:00 to 23:00:00. The sample events at
    // exactly 06:00:00 and 23:00:00 are both found, so both ends are included.
    static SearchCriteria criteria(const QString& from, const QString& to) {
        SearchCriteria c;
        c.dataOrig = from;
        c.dataFine = to;
        c.oraIn = QStringLiteral("06:00:00");
        c.oraFine = QStringLiteral("23:00:00");
        return c;
    }
    // The rows of a result file (the fixture's when not given) as "DD/MM NumUte", in their
    // order.
    QStringList found(const QString& file = {}) {
        Status s;
        // An empty argument means the fixture's own result file.
        auto reader = ResultReader::open(file.isEmpty() ? result : file, testKey(), &s);
        EXPECT_TRUE(reader) << s.detail().toStdString();
        std::vector<std::array<QString, kResultColumns>> rows;
        // 1000 rows from row 0 is more than any test writes, so the whole result is read.
        EXPECT_TRUE(reader->read(0, 1000, &rows));
        QStringList list;
        // Column 6 holds the date and column 0 the number; the first five characters of 29/02/2004
        // give 29/02.
        for (const auto& r : rows) list << r[6].left(5) + u' ' + r[0];
        return list;
    }

    // The temporary program folder; the registry, the day files and the work files of each test
    // live inside it.
    test::TempProgramDir dir;
    UserDirectory users{paths(), testKey()};
    // A fresh result-file name for each test; runSearch fills it and found() reads it back.
    const QString result = newWorkFile(paths(), WorkFileKind::SearchResult);
};

// "DD/MM NumUte" for each of `days`, then each of `users` within the day.
QStringList rows(const QStringList& days, const QStringList& users) {
    QStringList list;
    for (const QString& d : days)
        for (const QString& u : users) list << d + u' ' + u;
    return list;
}

// Criteria start from 28/02/2004 to 01/03/2004, and each case breaks one thing. A date must be
// exactly ten characters and a real calendar day, and equal bounds pass for both days and times.
// Where two faults meet, the cases fix which one is named: the first day before the last, a bad
// time format before reversed days, and reversed days before reversed times.
TEST_F(EventSearchTest, CriteriaAreCheckedInOrderWithTheirMessages) {
    const QString date = QStringLiteral("Formato data non corretto! (gg/mm/aaaa)");
    const QString time = QStringLiteral("Formato ora non corretto! (hh:mm:ss)");
    const QString order =
        QStringLiteral("La data di partenza deve venire prima di quella di arrivo!");
    const QString user = QStringLiteral("Codice o nominativo non presente in anagrafica!");
    const QString timeOrder =
        QStringLiteral("L'ora di partenza deve venire prima di quella di arrivo!");
    using F = CriteriaProblem::Field;
    const struct {
        const char* what;
        std::function<void(SearchCriteria&)> change;
        std::optional<F> field;
        QString message;
    } cases[] = {
        {"good", [](SearchCriteria&) {}, std::nullopt, {}},
        {"equal days", [](SearchCriteria& c) { c.dataFine = c.dataOrig; }, std::nullopt, {}},
        {"a day the month lacks", [](SearchCriteria& c) { c.dataOrig = QStringLiteral("31/02/2004"); },
         F::DataOrig, date},
        {"29 February of a common year",
         [](SearchCriteria& c) { c.dataFine = QStringLiteral("29/02/2005"); }, F::DataFine, date},
        {"29 February of a leap year",
         [](SearchCriteria& c) { c.dataFine = QStringLiteral("29/02/2004"); },
         std::nullopt,
         {}},
        {"equal times", [](SearchCriteria& c) { c.oraFine = c.oraIn; }, std::nullopt, {}},
        {"reversed times", [](SearchCriteria& c) { std::swap(c.oraIn, c.oraFine); }, F::OraIn,
         timeOrder},
        {"reversed days and times: the days are named",
         [](SearchCriteria& c) {
             std::swap(c.dataOrig, c.dataFine);
             std::swap(c.oraIn, c.oraFine);
         },
         F::DataOrig, order},
        {"empty first day", [](SearchCriteria& c) { c.dataOrig.clear(); }, F::DataOrig, date},
        {"9 characters", [](SearchCriteria& c) { c.dataOrig = QStringLiteral("1/03/2004"); },
         F::DataOrig, date},
        {"11 characters", [](SearchCriteria& c) { c.dataFine = QStringLiteral("01/03/20045"); },
         F::DataFine, date},
        {"letters", [](SearchCriteria& c) { c.dataFine = QStringLiteral("aa/bb/cccc"); },
         F::DataFine, date},
        {"month 13", [](SearchCriteria& c) { c.dataFine = QStringLiteral("00/13/2004"); },
         F::DataFine, date},
        {"both dates wrong: the first is named",
         [](SearchCriteria& c) { c.dataOrig = c.dataFine = QStringLiteral("x"); }, F::DataOrig,
         date},
        {"24:00:00", [](SearchCriteria& c) { c.oraIn = QStringLiteral("24:00:00"); }, F::OraIn,
         time},
        {"empty end time", [](SearchCriteria& c) { c.oraFine.clear(); }, F::OraFine, time},
        {"time before order",
         [](SearchCriteria& c) {
             std::swap(c.dataOrig, c.dataFine);
             c.oraFine = QStringLiteral("23:00");
         },
         F::OraFine, time},
        {"reversed days", [](SearchCriteria& c) { std::swap(c.dataOrig, c.dataFine); }, F::DataOrig,
         order},
        {"reversed across years",
         [](SearchCriteria& c) {
             c.dataOrig = QStringLiteral("01/01/2005");
             c.dataFine = QStringLiteral("31/12/2004");
         },
         F::DataOrig, order},
        {"unregistered number", [](SearchCriteria& c) { c.numUte = QStringLiteral("0042"); },
         F::Utente, user},
        {"registered number",
         [](SearchCriteria& c) { c.numUte = QStringLiteral("0007"); },
         std::nullopt,
         {}},
        {"unknown name", [](SearchCriteria& c) { c.nominativoIgnoto = true; }, F::Utente, user},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        SearchCriteria c = criteria(QStringLiteral("28/02/2004"), QStringLiteral("01/03/2004"));
        t.change(c);
        // checkCriteria reports at most one problem, with the field to point at and the message to
        // show; nullopt means the criteria pass.
        const std::optional<CriteriaProblem> problem = checkCriteria(c, users);
        // Presence is asserted first so that an unexpected nullopt is never dereferenced below.
        ASSERT_EQ(problem.has_value(), t.field.has_value());
        if (!problem) continue;
        EXPECT_EQ(problem->field, *t.field);
        EXPECT_EQ(problem->message, t.message);
    }
}

// The day files hold their events in the order they were stored (a download fills a gap after
// later live events); the result holds them in time order.
TEST_F(EventSearchTest, ARangeFindsItsDaysInOrderAndEachDayInTimeOrder) {
    const QStringList& all = kInTimeOrder;
    // The 31/02 cases show the walk starts at the named first day even when no such date exists,
    // finds no file there, and steps on to 01/03. In the last case the times compare as text.
    // 06:00:00 and 12:00:00 sort before "2'" because 0 and 1 come before 2. 23:00:00 sorts after
    // it because a colon comes after a quote, so only 0007 and 0009 are found.
    const struct {
        const char* what;
        QString from, to;
        std::function<void(SearchCriteria&)> change;
        QStringList expected;
    } cases[] = {
        {"one day",
         QStringLiteral("29/02/2004"),
         QStringLiteral("29/02/2004"),
         {},
         rows({QStringLiteral("29/02")}, all)},
        {"across a leap February",
         QStringLiteral("28/02/2004"),
         QStringLiteral("01/03/2004"),
         {},
         rows({QStringLiteral("28/02"), QStringLiteral("29/02"), QStringLiteral("01/03")}, all)},
        {"across the year's end",
         QStringLiteral("30/12/2003"),
         QStringLiteral("28/02/2004"),
         {},
         rows({QStringLiteral("31/12"), QStringLiteral("28/02")}, all)},
        {"31/02 is no day", QStringLiteral("31/02/2004"), QStringLiteral("31/02/2004"), {}, {}},
        {"from 31/02 the next day is 01/03",
         QStringLiteral("31/02/2004"),
         QStringLiteral("01/03/2004"),
         {},
         rows({QStringLiteral("01/03")}, all)},
        {"the whole calendar",
         QStringLiteral("01/01/0001"),
         QStringLiteral("31/12/9999"),
         {},
         rows({QStringLiteral("31/12"), QStringLiteral("28/02"), QStringLiteral("29/02"),
               QStringLiteral("01/03"), QStringLiteral("02/03")},
              all)},
        {"one user", QStringLiteral("28/02/2004"), QStringLiteral("29/02/2004"),
         [](SearchCriteria& c) { c.numUte = QStringLiteral("0007"); },
         rows({QStringLiteral("28/02"), QStringLiteral("29/02")}, {QStringLiteral("0007")})},
        {"disabled users only", QStringLiteral("29/02/2004"), QStringLiteral("29/02/2004"),
         [](SearchCriteria& c) { c.utenti = FiltroAbilitazione::SoloDisabilitati; },
         rows({QStringLiteral("29/02")}, {QStringLiteral("0009")})},
        {"enabled users only", QStringLiteral("29/02/2004"), QStringLiteral("29/02/2004"),
         [](SearchCriteria& c) { c.utenti = FiltroAbilitazione::SoloAbilitati; },
         rows({QStringLiteral("29/02")}, {QStringLiteral("0007"), QStringLiteral("0042")})},
        // A disabled code has no channel flag at all: it is not a disabled channel.
        {"enabled channels only", QStringLiteral("29/02/2004"), QStringLiteral("29/02/2004"),
         [](SearchCriteria& c) { c.canali = FiltroAbilitazione::SoloAbilitati; },
         rows({QStringLiteral("29/02")}, {QStringLiteral("0009"), QStringLiteral("0042")})},
        {"disabled channels only", QStringLiteral("29/02/2004"), QStringLiteral("29/02/2004"),
         [](SearchCriteria& c) { c.canali = FiltroAbilitazione::SoloDisabilitati; },
         rows({QStringLiteral("29/02")}, {QStringLiteral("0007")})},
        // Values are bound: a quote is a character to compare, never SQL.
        {"a quote in the number",
         QStringLiteral("29/02/2004"),
         QStringLiteral("29/02/2004"),
         [](SearchCriteria& c) { c.numUte = QStringLiteral("0007' OR '1'='1"); },
         {}},
        {"a quote in the time", QStringLiteral("29/02/2004"), QStringLiteral("29/02/2004"),
         [](SearchCriteria& c) { c.oraFine = QStringLiteral("2' OR Ora<>'"); },
         rows({QStringLiteral("29/02")}, {QStringLiteral("0007"), QStringLiteral("0009")})},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        SearchCriteria c = criteria(t.from, t.to);
        // An empty std::function tests false, so cases without a change keep the base criteria.
        if (t.change) t.change(c);
        // One result file serves every case; each search starts it from empty, as a later test
        // shows.
        const SearchOutcome outcome = runSearch(paths(), testKey(), c, users, result);
        ASSERT_TRUE(outcome.status) << outcome.status.detail().toStdString();
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_TRUE(outcome.unreadable.isEmpty());
        EXPECT_EQ(found(), t.expected);
        // rows counts what was copied, so it must match the list read back.
        EXPECT_EQ(outcome.rows, t.expected.size());
    }
}

TEST_F(EventSearchTest, EachRowCarriesTheEventAsStoredAndTheUsersNamesOfTheSnapshot) {
    // A name changed in the registry after the window opened is not seen.
    ASSERT_TRUE(test::addUser(paths(), testKey(), QStringLiteral("0042"), QStringLiteral("Late"),
                              QStringLiteral("Comer")));
    const SearchOutcome outcome = runSearch(
        paths(), testKey(), criteria(QStringLiteral("29/02/2004"), QStringLiteral("29/02/2004")),
        users, result);
    ASSERT_TRUE(outcome.status);
    Status s;
    auto db = Database::OpenDatabase(result, testKey(), &s);
    ASSERT_TRUE(db);
    // Ordering by rowid gives the rows in the order they were written, which for one day is time
    // order.
    auto rs = db->OpenRecordset({QStringLiteral("SELECT * FROM Eventi ORDER BY rowid")},
                                RecordsetType::Snapshot, &s);
    ASSERT_TRUE(rs);
    QStringList rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList fields;
        for (const char16_t* f : {u"NumUte", u"Cognome", u"Nome", u"AbUte", u"Canale", u"AbCh",
                                  u"Data", u"Ora", u"DataOrd"})
            fields << rs->Field(f);
        rows << fields.join(u'|');
    }
    // The result keeps flags and channel as stored and leaves DataOrd empty. 0009, a disabled
    // code, has empty channel fields and an empty first name. 0042 has no names because the
    // snapshot predates its entry.
    EXPECT_EQ(rows, QStringList({QStringLiteral("0007|D'Angelo|Mario| |B|X|29/02/2004|06:00:00|"),
                                 QStringLiteral("0009|Bianchi||X|||29/02/2004|12:00:00|"),
                                 QStringLiteral("0042||| |C| |29/02/2004|23:00:00|")}));
}

TEST_F(EventSearchTest, ADayFileThatCannotBeReadIsNamedSkippedAndLeftAsItIs) {
    const QString garbage = dir.path(u"\\Archivi\\Eventi_29-02-2004.kvr");
    QFile::remove(garbage);
    // The 29/02 day file is replaced by 4096 bytes that are no database at all.
    dir.writeFile(u"\\Archivi\\Eventi_29-02-2004.kvr", QByteArray(4096, 'x'));
    // A database, but with another key.
    const QString otherKey = dir.path(u"\\Archivi\\Eventi_01-03-2004.kvr");
    QFile::remove(otherKey);
    // A well-formed events database with a key other than testKey(), so it exists yet cannot be
    // opened by the search.
    ASSERT_TRUE(Database::Create(otherKey, DbKey::forPassphrase(QStringLiteral("other")),
                                 schema(Template::Events)));
    // The bytes of both files are taken before the search so the checks below can show it wrote
    // nothing to them.
    const QByteArray garbageBefore = dir.readFile(u"\\Archivi\\Eventi_29-02-2004.kvr");
    const QByteArray otherBefore = dir.readFile(u"\\Archivi\\Eventi_01-03-2004.kvr");

    const SearchOutcome outcome = runSearch(
        paths(), testKey(), criteria(QStringLiteral("28/02/2004"), QStringLiteral("02/03/2005")),
        users, result);
    ASSERT_TRUE(outcome.status);
    // Both files are reported by full path in day order. Their days give no rows while 28/02/2004
    // and 02/03/2005 are still searched.
    EXPECT_EQ(outcome.unreadable, QStringList({garbage, otherKey}));
    EXPECT_EQ(found(), rows({QStringLiteral("28/02"), QStringLiteral("02/03")}, kInTimeOrder));
    EXPECT_EQ(dir.readFile(u"\\Archivi\\Eventi_29-02-2004.kvr"), garbageBefore);
    EXPECT_EQ(dir.readFile(u"\\Archivi\\Eventi_01-03-2004.kvr"), otherBefore);
}

// A day file whose writer died mid-transaction is sound: its journal is rolled back and the day
// is searched whole, as it was last committed.
TEST_F(EventSearchTest, ADayWithALeftoverJournalIsSearchedWhole) {
    const QString day = dir.path(u"\\Archivi\\Eventi_29-02-2004.kvr");
    // test::leaveJournal leaves the 29/02 file with a pending journal; the search must open it
    // rather than report it as unreadable.
    ASSERT_TRUE(test::leaveJournal(day, testKey(), QStringLiteral("29/02/2004")));
    const SearchOutcome outcome =
        runSearch(paths(), testKey(),
                  criteria(QStringLiteral("28/02/2004"), QStringLiteral("01/03/2004")), users,
                  result);
    ASSERT_TRUE(outcome.status);
    EXPECT_TRUE(outcome.unreadable.isEmpty()) << outcome.unreadable.join(u' ').toStdString();
    EXPECT_EQ(found(), rows({QStringLiteral("28/02"), QStringLiteral("29/02"),
                             QStringLiteral("01/03")},
                            kInTimeOrder));
    // Opening the day rolls the journal back and removes it, so no journal file is left beside the
    // day file.
    EXPECT_FALSE(QFile::exists(day + QStringLiteral("-journal")));
}

TEST_F(EventSearchTest, OnlyNamesOfCalendarDaysInTheRangeAreSearched) {
    // Names that look like day files but are not one of the range's days.
    for (const char16_t* name :
         {u"\\Archivi\\Eventi_30-02-2004.kvr", u"\\Archivi\\Eventi_xx-02-2004.kvr",
          u"\\Archivi\\Eventi_29-02-2004.kvr.bak", u"\\Archivi\\Eventi_1-03-2004.kvr"})
        dir.writeFile(QStringView(name), QByteArray(64, 'x'));
    // Within February and March 2004 only the three stored days are listed. The near-miss names
    // (30/02, letters for a day, a .bak suffix, an unpadded day) are passed over.
    const std::vector<DayFile> days =
        dayFilesInRange(paths(), QStringLiteral("01/02/2004"), QStringLiteral("31/03/2004"));
    QStringList listed;
    for (const DayFile& d : days) listed << d.day;
    EXPECT_EQ(listed, QStringList({QStringLiteral("28/02/2004"), QStringLiteral("29/02/2004"),
                                   QStringLiteral("01/03/2004")}));
    // The first day is read whatever it is, as a day-by-day walk would start there.
    const std::vector<DayFile> first =
        dayFilesInRange(paths(), QStringLiteral("30/02/2004"), QStringLiteral("30/02/2004"));
    // Exactly one entry, for the named day, is returned even though 30/02 is no calendar day.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].day, QStringLiteral("30/02/2004"));
}

TEST_F(EventSearchTest, AStopKeepsTheRowsFoundSoFar) {
    // The stop comes while the second day is searched, after its first row was copied.
    bool stop = false;
    // The progress callback gets a zero-based day index, so index 1 is 29/02 and arms the stop;
    // the second callback then answers whether to stop.
    const SearchCallbacks callbacks{[&](const SearchProgress& p) { stop = p.dayIndex == 1; },
                                    [&] { return stop; }};
    const SearchOutcome outcome = runSearch(
        paths(), testKey(), criteria(QStringLiteral("28/02/2004"), QStringLiteral("01/03/2004")),
        users, result, callbacks);
    ASSERT_TRUE(outcome.status);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(found(),
              rows({QStringLiteral("28/02")}, kInTimeOrder) << QStringLiteral("29/02 0007"));
    // The rows kept are the three of 28/02 plus 0007, the first of 29/02: 3 + 1 = 4.
    EXPECT_EQ(outcome.rows, 4);
}

TEST_F(EventSearchTest, EveryNewSearchStartsFromAnEmptyResult) {
    const SearchCriteria c = criteria(QStringLiteral("29/02/2004"), QStringLiteral("29/02/2004"));
    ASSERT_TRUE(runSearch(paths(), testKey(), c, users, result).status);
    ASSERT_TRUE(runSearch(paths(), testKey(), c, users, result).status);
    // Two identical searches into one file leave three rows, not six, so each run empties the
    // result before filling it.
    EXPECT_EQ(found().size(), 3);
}

// Two searches of one process (two windows) or of two programs on one folder: each fills and
// removes only its own result and snapshot.
TEST_F(EventSearchTest, TwoSearchesKeepTheirOwnResults) {
    // Another program on the same folder is mimicked by the same paths with a work-file owner one
    // higher.
    AppPaths otherProgram = paths();
    otherProgram.setWorkFileOwner(paths().workFileOwner() + 1);
    // One pass uses the fixture's own paths, as a second window of the same process, and the other
    // pass uses the other program's paths.
    for (const AppPaths& second : {paths(), otherProgram}) {
        SCOPED_TRACE(second.workFileOwner() == paths().workFileOwner() ? "one process"
                                                                       : "two programs");
        UserDirectory otherUsers(second, testKey());
        ASSERT_TRUE(otherUsers.open());
        // newWorkFile gives a different name on each call, even for the same owner, so the two
        // results never share a file.
        const QString otherResult = newWorkFile(second, WorkFileKind::SearchResult);
        EXPECT_NE(otherResult, result);
        EXPECT_NE(otherUsers.snapshotFile(), users.snapshotFile());

        // The first search runs again in each pass and refills its own result with the three rows
        // of 28/02.
        ASSERT_TRUE(runSearch(paths(), testKey(),
                              criteria(QStringLiteral("28/02/2004"), QStringLiteral("28/02/2004")),
                              users, result)
                        .status);
        SearchCriteria onlyOne =
            criteria(QStringLiteral("01/03/2004"), QStringLiteral("01/03/2004"));
        onlyOne.numUte = QStringLiteral("0009");
        ASSERT_TRUE(runSearch(second, testKey(), onlyOne, otherUsers, otherResult).status);
        const QStringList& all = kInTimeOrder;
        EXPECT_EQ(found(), rows({QStringLiteral("28/02")}, all));
        EXPECT_EQ(found(otherResult), QStringList({QStringLiteral("01/03 0009")}));

        // The second one closes: the first one's files stay.
        otherUsers.close();
        // Removing the second result must leave the first readable and the first snapshot in
        // place.
        ASSERT_TRUE(QFile::remove(otherResult));
        EXPECT_EQ(found(), rows({QStringLiteral("28/02")}, all));
        EXPECT_TRUE(QFile::exists(users.snapshotFile()));
    }
}

TEST_F(EventSearchTest, AnEmptyOrMissingRegistryGivesEmptyListsAndNoNames) {
    // The empty case runs first; the missing case then deletes the emptied registry file.
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        if (missing) {
            ASSERT_TRUE(QFile::remove(dir.path(kAnagrafico)));
        } else {
            Status s;
            auto registry = Database::OpenDatabase(dir.path(kAnagrafico), testKey(), &s);
            // Deleting every row of Utenti leaves a registry that opens but names no one.
            ASSERT_TRUE(registry && registry->Execute({QStringLiteral("DELETE FROM Utenti")}));
        }
        UserDirectory none(paths(), testKey());
        // Opening succeeds even with no registry file and yields empty lists.
        EXPECT_TRUE(none.open());
        EXPECT_TRUE(none.numeri().empty() && none.cognomi().empty() && none.nomi().empty());
        SearchCriteria c = criteria(QStringLiteral("29/02/2004"), QStringLiteral("29/02/2004"));
        c.numUte = QStringLiteral("0007");
        // With no users any number is unknown, so the Utente field is named.
        const std::optional<CriteriaProblem> unknown = checkCriteria(c, none);
        ASSERT_TRUE(unknown);
        EXPECT_EQ(unknown->field, CriteriaProblem::Utente);
        c.numUte.clear();
        const SearchOutcome outcome = runSearch(paths(), testKey(), c, none, result);
        ASSERT_TRUE(outcome.status);
        // Without a number filter the three events of 29/02 are still found.
        EXPECT_EQ(outcome.rows, 3);
        Status s;
        auto reader = ResultReader::open(result, testKey(), &s);
        std::vector<std::array<QString, kResultColumns>> rows;
        ASSERT_TRUE(reader && reader->read(0, 3, &rows));
        // Columns 1 and 2 hold surname and first name; with no registry both are empty in every
        // row.
        for (const auto& r : rows) EXPECT_TRUE(r[1].isEmpty() && r[2].isEmpty());
    }
}

// The grid's orders: by any column either way, rows of one value in the file's (time) order,
// dates by day and time, names without regard to case; the file itself is never reordered.
TEST_F(EventSearchTest, AResultIsReadInTheOrderOfAColumnWithTiesInTimeOrder) {
    // A surname in lower case, which a byte order would put after the capitals.
    ASSERT_TRUE(test::addUser(paths(), testKey(), QStringLiteral("0042"), QStringLiteral("amato"),
                              QStringLiteral("Zeno")));
    // Opening again takes a fresh snapshot that includes 0042's lower-case surname.
    ASSERT_TRUE(users.open());
    ASSERT_TRUE(runSearch(paths(), testKey(),
                          criteria(QStringLiteral("28/02/2004"), QStringLiteral("29/02/2004")),
                          users, result)
                    .status);
    // The file order is kept so the end of the test can show that ordered reads never rewrite the
    // file.
    const QStringList fileOrder = found();
    ASSERT_EQ(fileOrder, rows({QStringLiteral("28/02"), QStringLiteral("29/02")}, kInTimeOrder));
    // Each user's two events, first day first.
    const auto byUser = [](const QStringList& numbers) {
        QStringList list;
        for (const QString& u : numbers)
            list << QStringLiteral("28/02 ") + u << QStringLiteral("29/02 ") + u;
        return list;
    };
    const QString n7 = QStringLiteral("0007"), n9 = QStringLiteral("0009"),
                  n42 = QStringLiteral("0042");
    // Columns follow the result layout: 0 number, 1 surname, 2 first name, 4 channel, 6 date, 7
    // time. Surnames give amato, Bianchi, D'Angelo whatever the case. 0009's empty first name and
    // empty channel sort before the others. Descending date puts 29/02 first and, within it,
    // 0042's 23:00:00 event.
    const struct {
        const char* what;
        int column;
        Qt::SortOrder order;
        QStringList expected;
    } cases[] = {
        {"number", 0, Qt::AscendingOrder, byUser({n7, n9, n42})},
        {"number, descending: ties stay in time order", 0, Qt::DescendingOrder,
         byUser({n42, n9, n7})},
        {"surname, case not minded", 1, Qt::AscendingOrder, byUser({n42, n9, n7})},
        {"first name, an empty one first", 2, Qt::AscendingOrder, byUser({n9, n7, n42})},
        {"channel", 4, Qt::AscendingOrder, byUser({n9, n7, n42})},
        {"date", 6, Qt::AscendingOrder, fileOrder},
        {"date, descending: the latest event first", 6, Qt::DescendingOrder,
         rows({QStringLiteral("29/02"), QStringLiteral("28/02")}, {n42, n9, n7})},
        {"time", 7, Qt::DescendingOrder, byUser({n42, n9, n7})},
    };
    Status s;
    auto reader = ResultReader::open(result, testKey(), &s);
    ASSERT_TRUE(reader) << s.detail().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<qint64> numbers;
        // order fills numbers with file row numbers in the chosen order, and read returns those
        // rows, so a page can follow any order while the file stays as written.
        ASSERT_TRUE(reader->order(c.column, c.order, &numbers));
        std::vector<std::array<QString, kResultColumns>> page;
        ASSERT_TRUE(reader->read(numbers, &page));
        QStringList shown;
        for (const auto& r : page) shown << r[6].left(5) + u' ' + r[0];
        EXPECT_EQ(shown, c.expected);
    }
    // No column is the file's order; numbers past the end end a page.
    std::vector<qint64> numbers = {9};
    EXPECT_TRUE(reader->order(-1, Qt::AscendingOrder, &numbers));
    EXPECT_TRUE(numbers.empty());
    std::vector<std::array<QString, kResultColumns>> page;
    // The file holds rows 0 to 5: row 5 is 29/02 0042 and row 0 is 28/02 0007. 6 is past the end
    // and ends the page, so row 1 is never read and the page has two rows.
    ASSERT_TRUE(reader->read(std::vector<qint64>{5, 0, 6, 1}, &page));
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0][0] + page[1][0], n42 + n7);
    // After all the ordered reads the file is still in time order.
    EXPECT_EQ(found(), fileOrder);
}

TEST_F(EventSearchTest, TheListsShowNamesInOrderAndTheSnapshotGoesWithTheWindow) {
    ASSERT_TRUE(test::addUser(paths(), testKey(), QStringLiteral("0001"), QStringLiteral("bianchi"),
                              QStringLiteral("Anna")));
    // Opening again takes a snapshot that includes 0001.
    ASSERT_TRUE(users.open());
    const auto texts = [](const std::vector<UserDirectory::Entry>& list) {
        QStringList t;
        for (const auto& e : list) t << e.text + u'=' + e.numUte;
        return t;
    };
    // Numbers are listed in order, each entry showing its number as its text.
    EXPECT_EQ(texts(users.numeri()),
              QStringList({QStringLiteral("0001=0001"), QStringLiteral("0007=0007"),
                           QStringLiteral("0009=0009")}));
    // Case is not minded; one surname keeps the order of the numbers.
    EXPECT_EQ(texts(users.cognomi()),
              QStringList({QStringLiteral("bianchi=0001"), QStringLiteral("Bianchi=0009"),
                           QStringLiteral("D'Angelo=0007")}));
    // 0009 has an empty first name and is left out of the first-name list.
    EXPECT_EQ(texts(users.nomi()),
              QStringList({QStringLiteral("Anna=0001"), QStringLiteral("Mario=0007")}));
    EXPECT_TRUE(QFile::exists(users.snapshotFile()));
    users.close();
    // The snapshot file exists while the directory is open, and close removes it.
    EXPECT_FALSE(QFile::exists(users.snapshotFile()));
}

}  // namespace
}  // namespace kvr
