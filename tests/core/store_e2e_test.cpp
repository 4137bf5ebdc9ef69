// The central store end to end, against a real PostgreSQL server of each test's own: its tables
// made and refused when newer, the connection's failures told in one line, a year of day files
// synced once and again, a sync killed at random and resumed, the capture through a server that
// goes away and comes back, and the search across two units of two sites.

#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <map>

#include "base/lingua.h"
#include "base/routines.h"
#include "central/storeconnection.h"
#include "central/storeschema.h"
#include "central/storesync.h"
#include "db/database.h"
#include "db/preparedstatement.h"
#include "support/cliprogram.h"
#include "support/eventfiles.h"
#include "support/pdftext.h"
#include "support/pgserver.h"
#include "support/simprogram.h"
#include "support/support.h"

namespace kvr {
namespace {

using test::CliProgram;
using test::StoredEvent;

const QByteArray kSettings =
    "COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\nNUMEVOD=25\r\nPRN=-1\r\n";

QString day(int index, int year = 2025) {
    return QDate(year, 1, 1).addDays(index).toString(QStringLiteral("dd/MM/yyyy"));
}

// `count` events of one day, a few seconds apart from `first` on, of users 0001 to 0005 on
// channels A to D, some of them disabled codes or channels.
std::vector<StoredEvent> eventsOfADay(int count, int first = 0) {
    std::vector<StoredEvent> events;
    for (int i = first; i < first + count; ++i) {
        StoredEvent e{QStringLiteral("%1").arg(i % 5 + 1, 4, 10, QLatin1Char('0')),
                      QTime(0, 0).addSecs(i * 2).toString(QStringLiteral("HH:mm:ss"))};
        e.canale = QString(QChar(u'A' + i % 4));
        if (i % 17 == 0) e.abCh = QStringLiteral("X");
        if (i % 23 == 0) e = {e.numUte, e.ora, QStringLiteral("X"), QString(), QString()};
        events.push_back(e);
    }
    return events;
}

class StoreEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        test::coreApplication();
        Lingua().CaricaLingua(kItaliano);
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
    }

    // A program folder of a later run, in Italian.
    std::unique_ptr<test::TempProgramDir> folder() const {
        auto dir = std::make_unique<test::TempProgramDir>();
        dir->writeFile(kImpostazioni, kSettings);
        return dir;
    }

    // kvr220-cli on `dir` with the store's password in its environment (or `env`).
    CliProgram::Result cli(const test::TempProgramDir& dir, const QStringList& args,
                           const QStringList& env = {}) const {
        return CliProgram::run(QStringList{"--folder", dir.paths().programDir()} + args,
                               env.isEmpty() ? server.environment() : env);
    }
    CliProgram::Result sync(const test::TempProgramDir& dir, const QStringList& more = {}) const {
        return cli(dir, QStringList{"sync", "--store", server.address()} + more);
    }
    void init() {
        const CliProgram::Result r =
            CliProgram::run({"store", "init", "--store", server.address()}, server.environment());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    // Every event of the folder's day files, as "dd/mm/yyyy|hh:mm:ss|user|flag|channel|flag".
    QStringList folderEvents(const test::TempProgramDir& dir) const {
        QStringList events;
        for (const QString& name :
             QDir(dir.path(kArchivi)).entryList({QStringLiteral("Eventi_*-*-*.kvr")})) {
            Status s;
            auto db = Database::OpenDatabase(QDir(dir.path(kArchivi)).filePath(name), key, &s,
                                             OpenMode::ReadOnly);
            if (!db) return {s.detail()};
            auto rows = PreparedStatement::prepare(
                *db, {QStringLiteral("SELECT Data, Ora, NumUte, AbUte, Canale, AbCh FROM Eventi")},
                &s);
            while (rows && rows->next()) {
                QStringList fields;
                for (int c = 0; c < 6; ++c) fields << QString::fromUtf8(rows->text(c));
                events << fields.join(u'|');
            }
        }
        events.sort();
        return events;
    }

    // The same of the store's events of one unit.
    QStringList storeEvents(const QString& site, const QString& unit) {
        const QByteArray out = server.sql(
            QStringLiteral("SELECT to_char(e.day, 'DD/MM/YYYY'), to_char(e.time, 'HH24:MI:SS'), "
                           "e.user_number, e.user_flag, e.channel, e.channel_flag "
                           "FROM kvr220_event e JOIN kvr220_unit u USING (unit_id) "
                           "WHERE u.site = '%1' AND u.unit = '%2'")
                .arg(site, unit));
        QStringList events = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        events.sort();
        return events;
    }

    qint64 storeCount() {
        return server.sql(QStringLiteral("SELECT count(*) FROM kvr220_event"))
            .trimmed()
            .toLongLong();
    }

    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    test::PgServer server;
};

QString said(const CliProgram::Result& r) {
    return QString::fromUtf8(r.out + r.err);
}

TEST_F(StoreEndToEnd, AddressesThatHoldAPasswordAreRefusedWithoutRepeatingIt) {
    const struct {
        const char* address;
        bool accepted;
    } cases[] = {
        {"postgresql://kvr220@db.example:5432/kvr220?sslmode=require", true},
        {"host=db.example dbname=kvr220 user=kvr220", true},
        {"postgresql://kvr220:s3cret@db.example/kvr220", false},
        {"postgresql://kvr220@db.example/kvr220?password=s3cret", false},
        {"host=db.example password=s3cret", false},
        {"postgresql://kvr220:s3cret@[db.example", false},  // not an address at all
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<QString> problem = checkStoreAddress(QString::fromUtf8(c.address));
        EXPECT_EQ(!problem.has_value(), c.accepted);
        if (problem) {
            EXPECT_FALSE(problem->contains(u"s3cret"));
        }
    }
    // The program refuses it before anything is opened, as bad usage.
    const auto dir = folder();
    const QString withPassword =
        QString(server.address())
            .replace(QStringLiteral("kvr220@"), QStringLiteral("kvr220:s3cret@"));
    const CliProgram::Result r =
        cli(*dir, {"sync", "--store", withPassword, "--site", "S", "--unit", "U"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(said(r).contains(u"PGPASSWORD")) << said(r).toStdString();
    EXPECT_FALSE(said(r).contains(u"s3cret"));
    EXPECT_FALSE(QFile::exists(dir->path(kStoreIdentity)));
}

TEST_F(StoreEndToEnd, ConnectionFailuresAreToldInOneLineNamingTheServer) {
    const auto dir = folder();
    init();
    // A password file of libpq's own is one of the ways the password may come.
    const QString passFile = dir->path(u"\\pgpass");
    dir->writeFile(u"\\pgpass", QStringLiteral("127.0.0.1:%1:%2:%3:%4\n")
                                    .arg(server.port())
                                    .arg(QLatin1String(test::PgServer::kDatabase),
                                         QLatin1String(test::PgServer::kUser),
                                         QLatin1String(test::PgServer::kPassword))
                                    .toUtf8());
    QFile::setPermissions(passFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString closedPort = QStringLiteral("postgresql://kvr220@127.0.0.1:1/kvr220");
    const struct {
        const char* name;
        QString address;
        QStringList env;
        int exitCode;
        QString server;
        QString reason;
    } cases[] = {
        {"a wrong password",
         server.address(),
         {"PGPASSWORD=wrong-one", "PGPASSFILE=/nonexistent"},
         1,
         server.serverName(),
         L(u"password rifiutata")},
        {"no password",
         server.address(),
         {"PGPASSWORD=", "PGPASSFILE=/nonexistent"},
         1,
         server.serverName(),
         L(u"manca la password (~/.pgpass o PGPASSWORD)")},
        {"a server that is not there", closedPort, server.environment(), 1,
         QStringLiteral("127.0.0.1:1/kvr220"), L(u"server non raggiungibile")},
        {"the password from the password file",
         server.address(),
         {"PGPASSWORD=", "PGPASSFILE=" + passFile},
         0,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliProgram::Result r =
            cli(*dir, {"sync", "--store", c.address, "--site", "Milano", "--unit", "Nord"}, c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << said(r).toStdString();
        if (c.exitCode == 0) continue;
        const QString err = QString::fromUtf8(r.err).trimmed();
        EXPECT_FALSE(err.contains(u'\n')) << err.toStdString();
        EXPECT_TRUE(err.contains(c.server)) << err.toStdString();
        EXPECT_TRUE(err.contains(c.reason)) << err.toStdString();
        EXPECT_FALSE(err.contains(u"wrong-one"));
    }
}

TEST_F(StoreEndToEnd, StoreInitMakesTheTablesOnceAndANewerStoreIsRefused) {
    const auto dir = folder();
    // Before the tables are made, a sync says what to do.
    CliProgram::Result r = sync(*dir, {"--site", "Milano", "--unit", "Nord"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(said(r).contains(u"store init")) << said(r).toStdString();
    EXPECT_FALSE(QFile::exists(dir->path(kStoreIdentity))) << "a first sync that failed";

    for (const QString& expected : {L(u"tabelle create (versione %1)").arg(kStoreSchemaVersion),
                                    L(u"tabelle già alla versione %1").arg(kStoreSchemaVersion)}) {
        r = cli(*dir, {"store", "init", "--store", server.address()});
        EXPECT_EQ(r.exitCode, 0) << said(r).toStdString();
        EXPECT_TRUE(said(r).contains(expected)) << said(r).toStdString();
    }
    EXPECT_EQ(sync(*dir, {"--site", "Milano", "--unit", "Nord"}).exitCode, 0);

    // A store of a later version of the program: nothing of this one touches it.
    server.sql(QStringLiteral("UPDATE kvr220_schema SET version = 99"));
    const QStringList commands[] = {
        {"store", "init", "--store", server.address()},
        {"sync", "--store", server.address()},
        {"search", "--store", server.address(), "--from", "01/01/2025", "--to", "31/12/2025"},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        r = cli(*dir, command);
        EXPECT_EQ(r.exitCode, 1);
        const QString err = QString::fromUtf8(r.err).trimmed();
        EXPECT_TRUE(err.contains(server.serverName())) << err.toStdString();
        EXPECT_TRUE(err.contains(u"99")) << err.toStdString();
        EXPECT_FALSE(err.contains(u'\n'));
    }
    EXPECT_EQ(server.sql(QStringLiteral("SELECT version FROM kvr220_schema")).trimmed(), "99");
}

TEST_F(StoreEndToEnd, AYearIsSyncedOnceThenNothingTwiceThenOnlyWhatIsNew) {
    const auto dir = folder();
    init();
    constexpr int kDays = 365, kPerDay = 20;
    for (int d = 0; d < kDays; ++d)
        ASSERT_TRUE(test::writeDay(dir->paths(), key, day(d), eventsOfADay(kPerDay)));
    for (const auto& [number, surname] :
         {std::pair{"0001", "Rossi"}, {"0002", "Verdi"}, {"0003", "Neri"}})
        ASSERT_TRUE(test::addUser(dir->paths(), key, number, surname, "Anna"));

    CliProgram::Result r = sync(*dir, {"--site", "Milano", "--unit", "Nord"});
    ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
    EXPECT_TRUE(said(r).contains(L(u"Eventi inviati: ") + QString::number(kDays * kPerDay)))
        << said(r).toStdString();
    EXPECT_TRUE(said(r).contains(L(u"Utenti inviati: ") + u'3'));
    const QStringList all = folderEvents(*dir);
    ASSERT_EQ(all.size(), kDays * kPerDay);
    EXPECT_EQ(storeEvents("Milano", "Nord"), all);

    // Again: the store has it all.
    r = sync(*dir);
    ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
    EXPECT_TRUE(said(r).contains(L(u"Eventi inviati: ") + u'0')) << said(r).toStdString();
    EXPECT_FALSE(said(r).contains(L(u"Utenti inviati: ")));
    EXPECT_EQ(storeCount(), kDays * kPerDay);

    // New events in a day already sent and in a new day; a user renamed.
    ASSERT_TRUE(test::writeDay(dir->paths(), key, day(100), eventsOfADay(2, kPerDay)));
    ASSERT_TRUE(test::writeDay(dir->paths(), key, day(0, 2026), eventsOfADay(1)));
    {
        Status s;
        auto registry = Database::OpenDatabase(dir->path(kAnagrafico), key, &s);
        ASSERT_TRUE(registry);
        ASSERT_TRUE(registry->Execute(
            {QStringLiteral("UPDATE Utenti SET Cognome = 'Bruni' WHERE NumUte = '0002'")}));
    }
    r = sync(*dir);
    ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
    EXPECT_TRUE(said(r).contains(L(u"Eventi inviati: ") + u'3')) << said(r).toStdString();
    EXPECT_EQ(storeEvents("Milano", "Nord"), folderEvents(*dir));
    EXPECT_EQ(server
                  .sql(QStringLiteral("SELECT DISTINCT surname FROM kvr220_events WHERE "
                                      "user_number = '0002'"))
                  .trimmed(),
              "Bruni");
    // Partitioned by month: the events of 2025 in twelve months, the new day in a thirteenth.
    EXPECT_EQ(server
                  .sql(QStringLiteral("SELECT count(*) FROM pg_inherits WHERE inhparent = "
                                      "'kvr220_event'::regclass"))
                  .trimmed(),
              "13");
}

// A sync killed at any moment (a process ended by SIGKILL, between any two statements) loses
// nothing and sends nothing twice: run again, it takes up exactly where the store's marks say.
TEST_F(StoreEndToEnd, ASyncKilledAtRandomTwentyTimesEndsWithTheStoreEqualToTheFiles) {
    const auto dir = folder();
    init();
    ASSERT_EQ(sync(*dir, {"--site", "Milano", "--unit", "Nord"}).exitCode, 0);
    constexpr int kFiles = 20;
    std::vector<int> written(kFiles, 0);
    QRandomGenerator random(20260213);
    // Live events keep coming between the runs: each run has some 1,500 new rows to send.
    const auto newEvents = [&](int files) {
        for (int n = 0; n < files; ++n) {
            const int f = n < kFiles && files == kFiles ? n : random.bounded(kFiles);
            const int count = 1500 / files;
            if (!test::writeDay(dir->paths(), key, day(f),
                                eventsOfADay(count, written[std::size_t(f)])))
                return false;
            written[std::size_t(f)] += count;
        }
        return true;
    };
    // The pass runs in a child process with small batches, so that a kill falls between two of
    // its commits as often as inside one. Killed after `afterMs` (never when negative); true
    // when the kill came before the pass had ended.
    const auto killedSync = [&](int afterMs) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("PGPASSWORD", test::PgServer::kPassword, 1);
            Status s;
            auto store = StoreConnection::open(server.address(), &s);
            Status read;
            std::unique_ptr<StoreSync> sync;
            if (store)
                sync = StoreSync::attach(*store, dir->paths(), key,
                                         *readStoreIdentity(dir->paths(), &read), &s);
            if (!sync) ::_exit(2);
            sync->setBatchRows(400);
            SyncCounts counts;
            ::_exit(sync->syncAll(&counts) ? 0 : 3);
        }
        if (afterMs >= 0) {
            QThread::msleep(ulong(afterMs));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status);
    };
    // How long a whole run takes here, so that the kills fall within runs.
    ASSERT_TRUE(newEvents(kFiles));
    QElapsedTimer timer;
    timer.start();
    ASSERT_FALSE(killedSync(-1));
    const int runMs = int(timer.elapsed());
    int interrupted = 0, partial = 0;
    qint64 before = storeCount();
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(newEvents(3));
        if (killedSync(random.bounded(1, runMs * 3 / 2 + 2))) ++interrupted;
        const qint64 now = storeCount();
        EXPECT_GE(now, before);
        if (now > before && now < (round + 2) * 1500) ++partial;
        before = now;
    }
    // The kills did fall in the middle of runs that had committed part of their rows.
    EXPECT_GE(interrupted, 5) << "a run takes " << runMs << " ms";
    EXPECT_GE(partial, 3);

    const CliProgram::Result r = sync(*dir);
    ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
    const QStringList files = folderEvents(*dir);
    EXPECT_EQ(files.size(), 21 * 1500);
    EXPECT_EQ(storeEvents("Milano", "Nord"), files);
    // Each day file's mark is its last row.
    EXPECT_EQ(server.sql(QStringLiteral("SELECT sum(last_row) FROM kvr220_day_file"))
                  .trimmed()
                  .toLongLong(),
              files.size());
}

TEST_F(StoreEndToEnd, TheCaptureSendsEveryEventOnceThroughAServerThatWentAway) {
    const auto dir = folder();
    const QString link = dir->path(u"\\tty");
    dir->writeFile(kPorte, "COM1=" + link.toLocal8Bit() + "\r\n");
    init();
    ASSERT_EQ(sync(*dir, {"--site", "Milano", "--unit", "Nord"}).exitCode, 0);
    test::SimProgram sim({"--language", "1", "--link", link});
    ASSERT_TRUE(sim.ok());
    CliProgram capture({"--folder", dir->paths().programDir(), "capture"},
                       server.environment() + QStringList{"KVR220_STORE=" + server.address()});
    ASSERT_TRUE(capture.waitForOutput("KVR220: ON", 15000)) << capture.output().data();
    ASSERT_TRUE(capture.waitForOutput(L(u"collegato; eventi inviati: %1").arg(0).toUtf8(), 15000))
        << capture.output().data();

    const auto waitForStore = [&](qint64 count, int ms) {
        for (QDeadlineTimer deadline(ms); !deadline.hasExpired(); QThread::msleep(100))
            if (storeCount() >= count) return true;
        return false;
    };
    const auto event = [&](int user) {
        const QByteArray number = QByteArray::number(user).rightJustified(4, '0');
        sim.command("event " + number + " A 1");
        return capture.waitForOutput("#" + number, 10000);
    };
    for (int user = 1; user <= 3; ++user) ASSERT_TRUE(event(user));
    ASSERT_TRUE(waitForStore(3, 10000));

    // The store goes away: the capture goes on storing, without a pause.
    ASSERT_TRUE(server.stop());
    for (int user = 4; user <= 6; ++user) ASSERT_TRUE(event(user)) << capture.output().data();
    QThread::msleep(1500);
    ASSERT_TRUE(server.start());
    for (int user = 7; user <= 8; ++user) ASSERT_TRUE(event(user));
    // Tried again after pauses of 1, 2, 4, 8 ... seconds: back within the longest of them.
    EXPECT_TRUE(waitForStore(8, 40000)) << capture.output().data();

    const CliProgram::Result r = capture.terminate();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The store's absence was told as a warning among the capture's lines, naming the server and
    // the first pause.
    const QByteArray retry = L(u"nuovo tentativo fra %1 s").arg(1).toUtf8();
    const QList<QByteArray> lines = r.out.split('\n');
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) {
        return line.contains(server.serverName().toUtf8()) && line.contains(retry);
    })) << r.out.toStdString();
    EXPECT_EQ(server
                  .sql(QStringLiteral("SELECT string_agg(user_number, ',' ORDER BY user_number) "
                                      "FROM kvr220_event"))
                  .trimmed(),
              "0001,0002,0003,0004,0005,0006,0007,0008");
    EXPECT_EQ(storeEvents("Milano", "Nord"), folderEvents(*dir));
}

// Rows of a CSV file the search wrote, without its heading; each row's fields joined by "|".
QStringList csvRows(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("cannot read ") + path};
    QStringList rows =
        QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (!rows.isEmpty()) rows.removeFirst();
    for (QString& row : rows) {
        row.replace(u',', u'|');
        row.remove(u'"');
    }
    return rows;
}

TEST_F(StoreEndToEnd, ASearchOfTwoSitesIsTheUnionOfTheirLocalSearches) {
    init();
    struct Unit {
        const char* site;
        const char* unit;
        const char* surname;
        std::unique_ptr<test::TempProgramDir> dir;
    } units[] = {{"Milano", "Nord", "Rossi", folder()}, {"Torino", "Sud", "Bianchi", folder()}};
    for (Unit& u : units) {
        for (const QString& d : {QStringLiteral("12/05/2026"), QStringLiteral("13/05/2026")})
            ASSERT_TRUE(test::writeDay(u.dir->paths(), key, d, test::kSampleDay));
        ASSERT_TRUE(test::addUser(u.dir->paths(), key, "0007", u.surname, "Mario"));
        ASSERT_TRUE(test::addUser(u.dir->paths(), key, "0009", "Verdi", "Luca"));
        const CliProgram::Result r = sync(*u.dir, {"--site", u.site, "--unit", u.unit});
        ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
    }
    const test::TempProgramDir& a = *units[0].dir;
    const QStringList range = {"--from", "01/05/2026", "--to", "31/05/2026"};
    const struct {
        const char* name;
        QStringList criteria;
        QStringList scope;
        std::vector<int> units;
    } cases[] = {
        {"every event of both sites", range, {}, {0, 1}},
        {"one user, named by each unit's registry", range + QStringList{"--user", "7"}, {}, {0, 1}},
        {"a time window, enabled channels",
         range + QStringList{"--start", "06:00:00", "--channels", "enabled"},
         {},
         {0, 1}},
        {"one site", range, {"--site", "Torino"}, {1}},
        {"one unit", range, {"--unit", "Nord"}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected;
        for (const int i : c.units) {
            const QString local = units[i].dir->path(u"\\local.csv");
            const CliProgram::Result r = cli(
                *units[i].dir, QStringList{"search"} + c.criteria + QStringList{"--csv", local});
            ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
            for (const QString& row : csvRows(local))
                expected << QLatin1String(units[i].site) + u'|' + QLatin1String(units[i].unit) +
                                u'|' + row;
        }
        const QString stored = a.path(u"\\store.csv");
        const CliProgram::Result r =
            cli(a, QStringList{"search", "--store", server.address()} + c.criteria + c.scope +
                       QStringList{"--csv", stored});
        ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
        QStringList found = csvRows(stored);
        ASSERT_FALSE(expected.isEmpty());
        expected.sort();
        found.sort();
        EXPECT_EQ(found, expected);
    }

    // The same checks as the local search: a user nobody registered is refused.
    CliProgram::Result r =
        cli(a, QStringList{"search", "--store", server.address(), "--user", "42"} + range);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(said(r).contains(L(u"Codice o nominativo non presente in anagrafica!")));
    r = cli(a, QStringList{"search", "--store", server.address(), "--from", "31/05/2026", "--to",
                           "01/05/2026"});
    EXPECT_EQ(r.exitCode, 2);
    r = cli(a, QStringList{"search", "--site", "Milano"} + range);
    EXPECT_EQ(r.exitCode, 2) << "a site without the store";

    // The table and the report have the site and the unit.
    r = cli(a, QStringList{"search", "--store", server.address(), "--user", "7"} + range);
    ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(L(u"Sito"))) << lines[0].toStdString();
    EXPECT_TRUE(r.out.contains("Torino") && r.out.contains("Bianchi")) << r.out.toStdString();
    if (test::canReadPdf()) {
        const QString pdf = a.path(u"\\store.pdf");
        r = cli(a, QStringList{"report", "--store", server.address(), "--pdf", pdf} + range);
        ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
        const QString text = test::pdfText(pdf);
        EXPECT_TRUE(text.contains(u"Milano / Nord") && text.contains(u"Torino / Sud"));
    }
}

// The rights that docs/store-rights.sql gives are enough for what each user does, and no more
// than that: the reporting user can search but not sync.
TEST_F(StoreEndToEnd, TheDocumentedRightsAreEnoughForSyncAndSearch) {
    init();
    QFile rights(QStringLiteral(KVR_SOURCE_DIR "/docs/store-rights.sql"));
    ASSERT_TRUE(rights.open(QIODevice::ReadOnly));
    ASSERT_FALSE(server
                     .sql(QStringLiteral("CREATE ROLE kvr220_sync LOGIN PASSWORD 'sync-pw';"
                                         "CREATE ROLE kvr220_report LOGIN PASSWORD 'report-pw'"))
                     .isNull());
    ASSERT_FALSE(server.sql(QString::fromUtf8(rights.readAll())).isNull())
        << server.error().toStdString();
    const auto as = [&](const char* user) {
        return QString(server.address())
            .replace(QLatin1String(test::PgServer::kUser) + u'@', QLatin1String(user) + u'@');
    };
    const auto dir = folder();
    ASSERT_TRUE(test::writeDay(dir->paths(), key, QStringLiteral("12/05/2026"), test::kSampleDay));
    ASSERT_TRUE(test::addUser(dir->paths(), key, "0007", "Rossi", "Mario"));
    CliProgram::Result r =
        cli(*dir, {"sync", "--store", as("kvr220_sync"), "--site", "Milano", "--unit", "Nord"},
            {"PGPASSWORD=sync-pw"});
    ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
    ASSERT_TRUE(test::writeDay(dir->paths(), key, QStringLiteral("01/06/2026"), test::kSampleDay));
    ASSERT_TRUE(test::addUser(dir->paths(), key, "0009", "Verdi", "Luca"));
    r = cli(*dir, {"sync", "--store", as("kvr220_sync")}, {"PGPASSWORD=sync-pw"});
    ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
    EXPECT_EQ(storeCount(), 10);

    r = cli(*dir,
            {"search", "--store", as("kvr220_report"), "--from", "01/05/2026", "--to", "30/06/2026",
             "--user", "7"},
            {"PGPASSWORD=report-pw"});
    ASSERT_EQ(r.exitCode, 0) << said(r).toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out).count(u"Rossi"), 6);
    r = cli(*dir, {"sync", "--store", as("kvr220_report")}, {"PGPASSWORD=report-pw"});
    EXPECT_EQ(r.exitCode, 1) << said(r).toStdString();
    EXPECT_EQ(storeCount(), 10);
}

TEST_F(StoreEndToEnd, EachFolderIsOneUnitOfTheStore) {
    init();
    const auto a = folder();
    const auto b = folder();
    CliProgram::Result r = sync(*a);
    EXPECT_EQ(r.exitCode, 2) << "the first sync names the site and the unit";
    EXPECT_TRUE(said(r).contains(u"--site S --unit U"));
    ASSERT_EQ(sync(*a, {"--site", "Milano", "--unit", "Nord"}).exitCode, 0);

    const struct {
        const char* name;
        const test::TempProgramDir* dir;
        QStringList identity;
        int exitCode;
        QString told;
    } cases[] = {
        {"the same names again", a.get(), {"--site", "Milano", "--unit", "Nord"}, 0, {}},
        {"another unit for a folder that has one",
         a.get(),
         {"--site", "Milano", "--unit", "Sud"},
         2,
         L(u"Questa cartella è già l'unità %1 del sito %2 nell'archivio centrale.")
             .arg("Nord", "Milano")},
        {"a second folder for a unit that has one",
         b.get(),
         {"--site", "Milano", "--unit", "Nord"},
         1,
         L(u"l'unità %1 del sito %2 riceve già gli eventi di un'altra cartella")
             .arg("Nord", "Milano")},
        {"a name with spaces at its end",
         b.get(),
         {"--site", "Milano ", "--unit", "Nord"},
         2,
         L(u"Nome di sito o di unità non valido (da 1 a 64 caratteri, senza spazi ai lati): ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r = sync(*c.dir, c.identity);
        EXPECT_EQ(r.exitCode, c.exitCode) << said(r).toStdString();
        EXPECT_TRUE(said(r).contains(c.told)) << said(r).toStdString();
    }
    // The refused folder keeps no place of its own, and can be another unit.
    EXPECT_FALSE(QFile::exists(b->path(kStoreIdentity)));
    EXPECT_EQ(sync(*b, {"--site", "Milano", "--unit", "Sud"}).exitCode, 0);
    EXPECT_EQ(server
                  .sql(QStringLiteral(
                      "SELECT string_agg(site || '/' || unit, ',' ORDER BY unit) FROM kvr220_unit"))
                  .trimmed(),
              "Milano/Nord,Milano/Sud");
}

}  // namespace
}  // namespace kvr
