// kvr220-cli search against the window's search: the same criteria on the same folder give the
// same file, byte for byte, and the window's own result file is left alone. Its files that
// cannot be written, and a result too large for a workbook, are told as the window tells them;
// a search stopped by a signal, or killed outright, leaves no work file behind.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <cerrno>
#include <memory>

#include "base/lingua.h"
#include "base/workfiles.h"
#include "cli/commands.h"
#include "db/database.h"
#include "events/eventexport.h"
#include "events/eventsearch.h"
#include "events/searchresult.h"
#include "events/userdirectory.h"
#include "support/cliprogram.h"
#include "support/eventfiles.h"
#include "support/support.h"

namespace kvr {
namespace {

using test::CliProgram;

DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

SearchCriteria criteria(const char* from, const char* to, const char* start, const char* end,
                        const char* user = "", FiltroAbilitazione users = FiltroAbilitazione::Tutti,
                        FiltroAbilitazione channels = FiltroAbilitazione::Tutti) {
    SearchCriteria c;
    c.dataOrig = QString::fromLatin1(from);
    c.dataFine = QString::fromLatin1(to);
    c.oraIn = QString::fromLatin1(start);
    c.oraFine = QString::fromLatin1(end);
    c.numUte = QString::fromLatin1(user);
    c.utenti = users;
    c.canali = channels;
    return c;
}

class SearchEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        test::coreApplication();
        Lingua().CaricaLingua(kItaliano);
        dir.writeFile(kImpostazioni,
                      "COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\n"
                      "NUMEVOD=25\r\nPRN=-1\r\n");
        ASSERT_TRUE(test::addUser(dir.paths(), testKey(), QStringLiteral("0007"),
                                  QStringLiteral("D'Angelo, \"Nino\""), QStringLiteral("Mario")));
        ASSERT_TRUE(test::addUser(dir.paths(), testKey(), QStringLiteral("0009"),
                                  QStringLiteral("Bianchi"), QString()));
        for (const char* day : {"28/02/2026", "01/03/2026", "02/03/2026", "31/12/2026"})
            ASSERT_TRUE(
                test::writeDay(dir.paths(), testKey(), QString::fromLatin1(day), test::kSampleDay));
    }

    // The window's search and export, run as the window runs them, into the window's result.
    QByteArray windowSearch(const SearchCriteria& c, const QString& target) {
        UserDirectory users(dir.paths(), testKey());
        EXPECT_TRUE(users.open());
        EXPECT_TRUE(runSearch(dir.paths(), testKey(), c, users, windowResult).status);
        EXPECT_TRUE(exportResult(windowResult, testKey(), target, FormatoEsportazione::Csv,
                                 {L(u"Eventi"), resultHeadings()}));
        return readAll(target);
    }

    // Sixty days of 2000 events each in 2025, enough that a search of the year is still running
    // when a test catches it.
    void busyYear() {
        std::vector<test::StoredEvent> day;
        for (int i = 0; i < 2000; ++i)
            day.push_back({QStringLiteral("0007"),
                           QTime(0, 0).addSecs(i * 40).toString(QStringLiteral("HH:mm:ss"))});
        for (int d = 0; d < 60; ++d)
            ASSERT_TRUE(test::writeDay(
                dir.paths(), testKey(),
                QDate(2025, 1, 1).addDays(d * 5).toString(QStringLiteral("dd/MM/yyyy")), day));
    }

    // The program with `args` on the test's folder over 2025, held still (SIGSTOP) as soon as
    // its result file is there: in the middle of its run.
    std::unique_ptr<CliProgram> caughtMidRun(const QStringList& args) {
        auto program =
            std::make_unique<CliProgram>(QStringList{"--folder", dir.paths().programDir()} + args +
                                         QStringList{"--from", "01/01/2025", "--to", "31/12/2025"});
        (void)dir.hasWorkFile(WorkFileKind::SearchResult, program->pid(), 30000);
        program->send(SIGSTOP);
        // Still there once the program is still: the run had not ended.
        EXPECT_TRUE(dir.hasWorkFile(WorkFileKind::SearchResult, program->pid()))
            << "the run was not caught in the middle";
        return program;
    }

    // The search window of this process open on the folder: its result file holds `bytes`.
    void holdWindowResult(const QByteArray& bytes) {
        QFile window(windowResult);
        ASSERT_TRUE(window.open(QIODevice::WriteOnly) && window.write(bytes) == bytes.size());
    }
    QStringList onlyTheWindowsResult() const { return {QFileInfo(windowResult).fileName()}; }

    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::TempProgramDir dir;
    const QString windowResult = newWorkFile(dir.paths(), WorkFileKind::SearchResult);
};

TEST_F(SearchEndToEnd, TheCommandFindsWhatTheWindowFinds) {
    const struct {
        const char* name;
        QStringList options;
        SearchCriteria criteria;
    } cases[] = {
        {"every event of a range",
         {"--from", "01/03/2026", "--to", "31/12/2026"},
         criteria("01/03/2026", "31/12/2026", "00:00:00", "23:59:59")},
        {"a time window and a user",
         {"--from", "28/02/2026", "--to", "02/03/2026", "--start", "06:00:00", "--end", "23:00:00",
          "--user", "7"},
         criteria("28/02/2026", "02/03/2026", "06:00:00", "23:00:00", "0007")},
        {"enabled users on disabled channels",
         {"--from", "01/01/2026", "--to", "31/12/2026", "--users", "enabled", "--channels",
          "disabled"},
         criteria("01/01/2026", "31/12/2026", "00:00:00", "23:59:59", "",
                  FiltroAbilitazione::SoloAbilitati, FiltroAbilitazione::SoloDisabilitati)},
        {"from a leap day",
         {"--from", "29/02/2024", "--to", "31/03/2026"},
         criteria("29/02/2024", "31/03/2026", "00:00:00", "23:59:59")},
    };
    // The window's search open on the same folder keeps its result.
    const QByteArray windowBytes = "the window's result";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cliFile = dir.path(u"\\cli.csv");
        const QString windowFile = dir.path(u"\\window.csv");
        const QByteArray expected = windowSearch(c.criteria, windowFile);
        ASSERT_GT(expected.count('\n'), 1) << "the case finds something";
        holdWindowResult(windowBytes);

        const QStringList folder = {"--folder", dir.paths().programDir(), "search"};
        CliProgram::Result r = CliProgram::run(folder + c.options + QStringList{"--csv", cliFile});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(readAll(cliFile), expected);
        // Printed as a table: the headings, then one line per row of the file.
        r = CliProgram::run(folder + c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(L(u"Numero Utente").toUtf8()));
        EXPECT_EQ(r.out.count('\n'), expected.count('\n'));

        EXPECT_EQ(readAll(windowResult), windowBytes);
        EXPECT_EQ(dir.workFiles(), onlyTheWindowsResult());
    }
}

TEST_F(SearchEndToEnd, CriteriaTheWindowRefusesAreBadUsage) {
    const struct {
        QStringList options;
        QString message;
    } cases[] = {
        {{"--from", "01/03/2026"}, L(u"Manca l'opzione ") + "--to"},
        {{"--from", "1/3/2026", "--to", "31/03/2026"},
         L(u"Formato data non corretto! (gg/mm/aaaa)")},
        {{"--from", "31/02/2026", "--to", "31/03/2026"},
         L(u"Formato data non corretto! (gg/mm/aaaa)")},
        {{"--from", "02/03/2026", "--to", "01/03/2026"},
         L(u"La data di partenza deve venire prima di quella di arrivo!")},
        {{"--from", "01/03/2026", "--to", "31/03/2026", "--start", "25:00:00"},
         L(u"Formato ora non corretto! (hh:mm:ss)")},
        {{"--from", "01/03/2026", "--to", "31/03/2026", "--user", "0042"},
         L(u"Codice o nominativo non presente in anagrafica!")},
        {{"--from", "01/03/2026", "--to", "31/03/2026", "--users", "some"},
         L(u"Valore non valido per l'opzione ") + "--users: some"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const CliProgram::Result r = CliProgram::run(
            QStringList{"--folder", dir.paths().programDir(), "search"} + c.options);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(c.message)) << r.err.toStdString();
    }
}

// A file the command cannot write is named with the system's reason and is a failure (exit 1),
// never a damaged file; nothing is left where it was to be.
TEST_F(SearchEndToEnd, AFileThatCannotBeWrittenIsNamedWithTheSystemsReason) {
    const QStringList range = {"--from", "01/03/2026", "--to", "02/03/2026"};
    const struct {
        const char* command;
        const char* option;
        const char* name;  // in a folder that does not exist
    } cases[] = {
        {"search", "--csv", "out.csv"},
        {"search", "--xlsx", "out.xlsx"},
        {"report", "--pdf", "out.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const QString target = dir.path(u"\\missing") + u'/' + QLatin1String(c.name);
        const CliProgram::Result r =
            CliProgram::run(QStringList{"--folder", dir.paths().programDir(), c.command} + range +
                            QStringList{c.option, target});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("Impossibile scrivere il file:\n") +
                                                target + u'\n' + qt_error_string(ENOENT) + u'\n');
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(target).path()));
    }
}

// Whether a result fits a workbook is a matter of its count: a sheet has room for 1,048,575
// rows below its headings, a CSV file for any number.
TEST(ExportLimit, AWorkbookHoldsTheRowsOfOneSheetLessItsHeadings) {
    const struct {
        FormatoEsportazione format;
        qint64 rows;
        bool fits;
    } cases[] = {
        {FormatoEsportazione::Xlsx, 0, true},
        {FormatoEsportazione::Xlsx, 1048575, true},
        {FormatoEsportazione::Xlsx, 1048576, false},
        {FormatoEsportazione::Xlsx, 5000000000LL, false},
        {FormatoEsportazione::Csv, 1048576, true},
        {FormatoEsportazione::Csv, 5000000000LL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) +
                     (c.format == FormatoEsportazione::Xlsx ? " in a workbook" : " in a CSV file"));
        EXPECT_EQ(rowsFit(c.format, c.rows), c.fits);
    }
    EXPECT_EQ(kMaxWorkbookRows, 1048576 - 1);
}

// The command checks every file it is asked for before it writes the first one: a result too
// large for a workbook is told at once with what to do instead, as bad usage, and no file
// (not even the CSV file asked for beside it) is written. The result file's count is its last
// row id, so a row placed at an id stands for a result of that size.
TEST_F(SearchEndToEnd, AResultTooLargeForAWorkbookIsToldBeforeAnyFileIsWritten) {
    const QString resultFile = dir.path(u"\\Archivi\\Eventitmp-limit.$$$");
    const struct {
        const char* name;
        qint64 lastRow;
        QStringList outputs;
        int exitCode;
    } cases[] = {
        {"as many rows as a sheet holds", 1048575, {"--xlsx", "out.xlsx"}, 0},
        {"one row more", 1048576, {"--xlsx", "out.xlsx"}, 2},
        {"one row more, a CSV file asked for first",
         1048576,
         {"--csv", "out.csv", "--xlsx", "out.xlsx"},
         2},
        {"one row more, as CSV", 1048576, {"--csv", "out.csv"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        ASSERT_TRUE(resetResultFile(dir.paths(), testKey(), resultFile));
        {
            Status s;
            auto db = Database::OpenDatabase(resultFile, testKey(), &s);
            ASSERT_TRUE(db) << s.detail().toStdString();
            for (const qint64 row : {qint64(1), c.lastRow})
                ASSERT_TRUE(db->Execute(
                    {QStringLiteral("INSERT INTO Eventi (rowid, NumUte, Data, Ora) VALUES (?, "
                                    "'0007', '01/03/2026', '06:00:00')"),
                     {QString::number(row)}}));
        }
        Status s;
        auto reader = ResultReader::open(resultFile, testKey(), &s);
        ASSERT_TRUE(reader) << s.detail().toStdString();
        ASSERT_EQ(reader->count(), c.lastRow);
        QStringList args = {"search", "--from", "01/03/2026", "--to", "01/03/2026"};
        QStringList files;
        for (int i = 0; i < c.outputs.size(); i += 2) {
            files << out.filePath(c.outputs[i + 1]);
            args << c.outputs[i] << files.last();
        }
        QString error;
        const std::optional<cli::Invocation> inv = cli::parse(args, error);
        ASSERT_TRUE(inv) << error.toStdString();

        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int exitCode = cli::exportSearchResult(*inv, *reader);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(exitCode, c.exitCode);
        for (const QString& file : files) EXPECT_EQ(QFileInfo::exists(file), c.exitCode == 0);
        if (c.exitCode == 0) {
            EXPECT_EQ(said, "Record: " + std::to_string(c.lastRow) + "\n");
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(QString::fromStdString(err),
                      tooManyRowsMessage(c.lastRow).replace(QStringLiteral("\r\n"),
                                                            QStringLiteral("\n")) +
                          u'\n');
            EXPECT_EQ(said, "");
        }
    }
    QFile::remove(resultFile);
}

// A cron job's time-out (SIGTERM), Ctrl+C (SIGINT) or a closed terminal (SIGHUP) in the middle
// of a search or a report: the run stops at the next row, removes its result file and registry
// snapshot (a year's result is hundreds of MB), writes no export or report, and says which
// signal stopped it.
TEST_F(SearchEndToEnd, AStopSignalLeavesNoWorkFileBehind) {
    busyYear();
    holdWindowResult("the window's result");
    const QString csv = dir.path(u"\\out.csv");
    const QString pdf = dir.path(u"\\out.pdf");
    const struct {
        const char* name;
        QStringList command;
        int signal;
        QString output;
    } cases[] = {
        {"search, SIGTERM", {"search", "--csv", csv}, SIGTERM, csv},
        {"search, SIGINT", {"search", "--csv", csv}, SIGINT, csv},
        {"search, SIGHUP", {"search", "--csv", csv}, SIGHUP, csv},
        {"report, SIGTERM", {"report", "--pdf", pdf}, SIGTERM, pdf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CliProgram> program = caughtMidRun(c.command);
        const CliProgram::Result r = program->stop(c.signal);
        EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(L(u"Comando interrotto.")))
            << r.err.toStdString();
        EXPECT_EQ(dir.workFiles(), onlyTheWindowsResult());
        EXPECT_FALSE(QFile::exists(c.output));
    }
}

// A search killed outright leaves its work files; the next start of either program on this
// computer removes them, as their process is gone, and leaves those of a process that runs.
TEST_F(SearchEndToEnd, AKilledSearchsFilesGoAtTheNextStart) {
    busyYear();
    holdWindowResult("the window's result");
    {
        const std::unique_ptr<CliProgram> program =
            caughtMidRun({"search", "--csv", dir.path(u"\\out.csv")});
        program->send(SIGKILL);
    }
    QStringList left = dir.workFiles();
    left.removeOne(onlyTheWindowsResult().constFirst());
    ASSERT_EQ(left.size(), 2) << "its result and its registry snapshot";

    const CliProgram::Result r =
        CliProgram::run({"--folder", dir.paths().programDir(), "users", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(dir.workFiles(), onlyTheWindowsResult());
}

}  // namespace
}  // namespace kvr
