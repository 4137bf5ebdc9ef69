// kvr220-cli report beside the search window's STAMPA: the same search on the same folder gives
// the same printed pages, criteria under the title included, whether the window saves them as a
// PDF or the command writes them; what the command does with an empty result, a missing file
// name and a name of a data file.

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include "base/lingua.h"
#include "base/ui/stampareport.h"
#include "base/workfiles.h"
#include "events/eventsearch.h"
#include "events/ui/stampaeventi.h"
#include "events/userdirectory.h"
#include "support/cliprogram.h"
#include "support/eventfiles.h"
#include "support/pdftext.h"
#include "support/testenv.h"

using namespace kvr;
using test::CliProgram;

namespace {

// A folder with two users and 150 events over three days (0007 and 0009 in turn, every few
// minutes, some on a disabled channel): a report of several pages.
struct Site : test::TestEnv {
    Site() : TestEnv({}, test::kSettingsPort1) {
        QVERIFY(test::addUser(dir.paths(), stato.key(), QStringLiteral("0007"),
                              QStringLiteral("D'Angelo"), QStringLiteral("Mario")));
        QVERIFY(test::addUser(dir.paths(), stato.key(), QStringLiteral("0009"),
                              QStringLiteral("Bianchi"), QString()));
        for (const char* day : {"01/03/2026", "02/03/2026", "03/03/2026"}) {
            std::vector<test::StoredEvent> events;
            for (int k = 0; k < 50; ++k)
                events.push_back({k % 2 ? QStringLiteral("0009") : QStringLiteral("0007"),
                                  QTime(6, 0).addSecs(k * 600).toString(u"HH:mm:ss"),
                                  QStringLiteral(" "), QStringLiteral("A"),
                                  k % 5 ? QStringLiteral(" ") : QStringLiteral("X")});
            QVERIFY(test::writeDay(dir.paths(), stato.key(), QString::fromLatin1(day), events));
        }
    }

    CliProgram::Result cli(const QStringList& args) const {
        return CliProgram::run(QStringList{"--folder", dir.paths().programDir(), "report"} + args);
    }

    QTemporaryDir out;
};

}  // namespace

class CliReportTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    void theCommandPrintsWhatTheWindowPrints_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("numUte");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rows");
        QTest::newRow("every event of the range")
            << QStringList{"--from", "01/03/2026", "--to", "03/03/2026"} << QString()
            << QStringLiteral("00:00:00") << int(FiltroAbilitazione::Tutti) << 150;
        QTest::newRow("one user from 10:00 on disabled channels")
            << QStringList{"--from", "01/03/2026", "--to",     "03/03/2026", "--user",
                           "7",      "--start",    "10:00:00", "--channels", "disabled"}
            << QStringLiteral("0007") << QStringLiteral("10:00:00")
            << int(FiltroAbilitazione::SoloDisabilitati) << 6;
    }

    void theCommandPrintsWhatTheWindowPrints() {
        if (!test::canReadPdf())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QFETCH(QStringList, options);
        QFETCH(QString, numUte);
        QFETCH(QString, start);
        QFETCH(int, channels);
        QFETCH(int, rows);
        Site site;
        // The window: its search, then STAMPA at a site without a printer, saved as a PDF.
        SearchCriteria c;
        c.dataOrig = QStringLiteral("01/03/2026");
        c.dataFine = QStringLiteral("03/03/2026");
        c.oraIn = start;
        c.oraFine = QStringLiteral("23:59:59");
        c.numUte = numUte;
        c.canali = FiltroAbilitazione(channels);
        const QString resultFile = newWorkFile(site.dir.paths(), WorkFileKind::SearchResult);
        UserDirectory users(site.dir.paths(), site.stato.key());
        QVERIFY(users.open());
        QVERIFY(runSearch(site.dir.paths(), site.stato.key(), c, users, resultFile).status);
        users.close();
        const QString windowPdf = site.out.filePath(QStringLiteral("window.pdf"));
        site.env->choosePdfFile = [&](QWidget*, const QString&) { return windowPdf; };
        site.messages.answers = {Answer::Ok, Answer::Yes};
        QWidget over;
        printSearchResult(*site.env, &over, resultFile, searchCriteriaLines(c, users));
        QVERIFY(QTest::qWaitFor([] { return stampeInCorso() == 0; }, 20000));
        QVERIFY(QFile::exists(windowPdf));

        const QString cliPdf = site.out.filePath(QStringLiteral("cli.pdf"));
        const CliProgram::Result r = site.cli(options + QStringList{"--pdf", cliPdf});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("Record: " + QByteArray::number(rows) + '\n'), r.out + r.err);
        QVERIFY(QFile(cliPdf).open(QIODevice::ReadOnly));

        const QString text = test::pdfText(cliPdf);
        // The criteria under the title included.
        QCOMPARE(text, test::pdfText(windowPdf));
        QVERIFY(text.contains(u"RICERCA EVENTI"));
        QVERIFY(text.contains(QStringLiteral("Ora inizio: ") + start));
        QVERIFY(text.contains(numUte.isEmpty()
                                  ? QStringLiteral("Numero utente: Tutti")
                                  : QStringLiteral("Numero utente: 0007 D'Angelo Mario")));
        // One printed row per event, each page numbered; 150 rows take more than one page.
        const QRegularExpression row(
            QStringLiteral("^ +000[79] .* 0[123]/03/2026 \\d\\d:\\d\\d:\\d\\d$"),
            QRegularExpression::MultilineOption);
        QCOMPARE(int(text.count(row)), rows);
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        QVERIFY(rows > 100 ? pages.size() > 1 : pages.size() == 1);
        for (int p = 1; p <= pages.size(); ++p)
            QVERIFY(pages[p - 1].contains(QStringLiteral("Pagina %1").arg(p)));
    }

    void theFileIsOnlyEverAReport() {
        Site site;
        const QString registry = site.dir.path(kAnagrafico);
        const QByteArray before = site.dir.readFile(kAnagrafico);
        const QString oldReport = site.out.filePath(QStringLiteral("old.pdf"));
        QFile old(oldReport);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("last month's") > 0);
        old.close();
        const QStringList range = {"--from", "01/03/2026", "--to", "03/03/2026"};
        const struct {
            const char* name;
            QStringList options;
            int exitCode;
            QByteArray out;
            QString written;  // the file the command writes; empty: none
            QByteArray err = {};  // what standard error says, when it matters
        } cases[] = {
            // The report's name of a data file: written beside it, the registry untouched.
            {"the name of the registry", range + QStringList{"--pdf", registry}, 0, "Record: 150\n",
             registry + QStringLiteral(".pdf")},
            // An empty result prints nothing, as in the window: last month's file stays, and
            // the command says so with a code of its own.
            {"nothing found",
             {"--from", "04/03/2026", "--to", "05/03/2026", "--pdf", oldReport},
             4,
             "Record: 0\n",
             QString(),
             "Nessun evento corrisponde ai criteri: nessun file è stato scritto.\n"},
            {"no file named", range, 2, QByteArray(), QString()},
            {"a folder that does not exist",
             range + QStringList{"--pdf", site.out.filePath(QStringLiteral("none/r.pdf"))}, 1,
             "Record: 150\n", QString()},
        };
        for (const auto& c : cases) {
            const CliProgram::Result r = site.cli(c.options);
            QVERIFY2(r.exitCode == c.exitCode, c.name);
            QVERIFY2(r.out == c.out, c.name);
            if (!c.err.isEmpty()) QVERIFY2(r.err == c.err, r.err.constData());
            if (!c.written.isEmpty()) {
                QFile pdf(c.written);
                QVERIFY2(pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-", c.name);
            }
        }
        QCOMPARE(site.dir.readFile(kAnagrafico), before);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("last month's"));
        QVERIFY(!QFileInfo::exists(site.out.filePath(QStringLiteral("none"))));
    }
};

QTEST_MAIN(CliReportTest)
#include "clireport_test.moc"
