// kvr220-cli search against the window's search: the same criteria on the same folder give the
// same file, byte for byte, and the window's own result file is left alone.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "base/lingua.h"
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

    // The window's search and export, run as the window runs them.
    QByteArray windowSearch(const SearchCriteria& c, const QString& target) {
        UserDirectory users(dir.paths(), testKey());
        EXPECT_TRUE(users.apri());
        EXPECT_TRUE(runSearch(dir.paths(), testKey(), c, users).status);
        EXPECT_TRUE(exportResult(dir.paths(), testKey(), target, FormatoEsportazione::Csv,
                                 {L(u"Eventi"), resultHeadings()}));
        return readAll(target);
    }

    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::TempProgramDir dir;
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
        {"a day the calendar lacks, as the window takes it",
         {"--from", "31/02/2026", "--to", "31/03/2026"},
         criteria("31/02/2026", "31/03/2026", "00:00:00", "23:59:59")},
    };
    // The window's search open on the same folder keeps its result.
    const QByteArray windowResult = "the window's result";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cliFile = dir.path(u"\\cli.csv");
        const QString windowFile = dir.path(u"\\window.csv");
        const QByteArray expected = windowSearch(c.criteria, windowFile);
        ASSERT_GT(expected.count('\n'), 1) << "the case finds something";
        dir.writeFile(kRisultatoRicerca, windowResult);

        const QStringList folder = {"--folder", dir.paths().programDir(), "search"};
        CliProgram::Result r = CliProgram::run(folder + c.options + QStringList{"--csv", cliFile});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(readAll(cliFile), expected);
        // Printed as a table: the headings, then one line per row of the file.
        r = CliProgram::run(folder + c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(L(u"Numero Utente").toUtf8()));
        EXPECT_EQ(r.out.count('\n'), expected.count('\n'));

        EXPECT_EQ(dir.readFile(kRisultatoRicerca), windowResult);
        EXPECT_EQ(QDir(dir.path(kArchivi)).entryList({"*-*.$$$", "AnaCon*"}, QDir::Files),
                  QStringList());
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

}  // namespace
}  // namespace kvr
