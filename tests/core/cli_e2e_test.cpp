// kvr220-cli end to end: the program against the kvr220-sim program on a pseudo-terminal, in a
// program folder of its own, as a script on a site's PC would run it.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>

#include "operations/avvio.h"
#include "base/lingua.h"
#include "base/portlock.h"
#include "base/printers.h"
#include "cli/program.h"
#include "db/database.h"
#include "registry/registro.h"
#include "support/cliprogram.h"
#include "support/simprogram.h"
#include "support/support.h"

namespace kvr {
namespace {

using test::CliProgram;

// No character of it is a key the program types at the menus.
const QString kPassword = QStringLiteral("QjXvKzWy");
const QStringList kWithPassword = {QStringLiteral("KVR220_PASSWORD=") + kPassword};

QString dayText(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// A site: the simulated unit (Italian, three users, two stored events yesterday and one today)
// and a program folder whose port 1 is the unit's terminal.
class CliEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        test::coreApplication();
        Lingua().CaricaLingua(kItaliano);
        const QString dm = today.toString(QStringLiteral("dd/MM"));
        const QString ydm = today.addDays(-1).toString(QStringLiteral("dd/MM"));
        sim = std::make_unique<test::SimProgram>(
            QStringList{"--language", "1", "--password", kPassword, "--user",
                        "0001,SSNN,A,ROSSI MARIO", "--user", "0002,SNSN,A", "--user",
                        "0003,NNNN,D,BIANCHI", "--event", ydm + " 08:01:12,0001,A,1", "--event",
                        ydm + " 08:15:40,0002,B,0", "--event", dm + " 00:00:05,0003,-,0"} +
            line());
        ASSERT_TRUE(sim->ok());
        dir.writeFile(kPorte, "COM1=" + sim->slavePath().toLocal8Bit() + "\r\n");
    }

    void everyCommandDoesItsWork();

    // How the unit's answers travel: whole, unless a fixture says otherwise.
    virtual QStringList line() const { return {}; }

    void laterRun() {
        dir.writeFile(kImpostazioni,
                      "COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\n"
                      "NUMEVOD=25\r\nPRN=-1\r\n");
    }

    CliProgram::Result cli(QStringList args, const QStringList& env = {}) {
        args.prepend(dir.paths().programDir());
        args.prepend(QStringLiteral("--folder"));
        return CliProgram::run(args, env);
    }

    // "NumUte Ora" of each row of a day file.
    QStringList rowsOf(const QDate& day) const {
        Status s;
        const QString key = day.toString(QStringLiteral("dd-MM-yyyy"));
        auto db = Database::OpenDatabase(dir.path(dayFilePath(key)), dbKey, &s);
        if (!db) return {s.detail()};
        auto rs = db->OpenRecordset({QStringLiteral("SELECT NumUte, Ora FROM Eventi")},
                                    RecordsetType::Snapshot, &s);
        QStringList rows;
        for (int r = 0; rs && r < rs->RecordCount(); ++r)
            rows << rs->value(r, 0) + u' ' + rs->value(r, 1);
        return rows;
    }

    const QDate today = QDate::currentDate();
    const DbKey dbKey = DbKey::forPassphrase(DbKey::defaultPassphrase());
    std::unique_ptr<test::SimProgram> sim;
    test::TempProgramDir dir;
};

// The same site with every answer of the unit cut into pieces of 1 to 9 bytes, 15 ms apart, as
// a slow or busy line delivers them.
class CliEndToEndInPieces : public CliEndToEnd {
  protected:
    QStringList line() const override { return {"--pieces", "1-9:15"}; }
};

TEST_F(CliEndToEnd, EveryCommandDoesItsWorkAgainstTheUnit) {
    everyCommandDoesItsWork();
}

TEST_F(CliEndToEndInPieces, EveryCommandDoesItsWorkWhenAnswersArriveInPieces) {
    everyCommandDoesItsWork();
}

// A first run found by `detect --save`, then every command once, each checked by what it did.
void CliEndToEnd::everyCommandDoesItsWork() {
    const QString yesterday = dayText(today.addDays(-1));
    const QString reportFile = dir.path(u"\\report.pdf");
    const struct {
        QStringList args;
        bool password;
        QStringList out;  // the ends of lines standard output must hold
    } steps[] = {
        // Before the settings exist the messages are in the system's language.
        {{"detect", "--save"},
         false,
         {"COM: 1 (" + sim->slavePath() + ")", "Baudrate: 9600", ": ITALIANO"}},
        {{"gaps", "--from", yesterday, "--to", yesterday},
         true,
         {yesterday + ": eventi mancanti: 2", "Eventi del KVR220: 2",
          "Eventi mancanti negli archivi: 2"}},
        {{"download"},
         true,
         {"Eventi del KVR220: 3", "Eventi archiviati: 3", "Eventi recuperati!"}},
        {{"gaps"}, true, {"Eventi del KVR220: 3", "Eventi mancanti negli archivi: 0"}},
        {{"download"}, true, {"Eventi archiviati: 0", "Eventi già presenti: 3"}},
        // What was downloaded, as a printed report (tests/ui/clireport_test.cpp compares it
        // with the window's printout).
        {{"report", "--from", yesterday, "--to", dayText(today), "--pdf", reportFile},
         false,
         {"Record: 3"}},
        {{"users", "pull", "--names", "take"},
         true,
         {"Utenti: 3", "Nuovi utenti: 3", "Nomi presi dal KVR220: 2"}},
        {{"users", "list"},
         false,
         {"NumUte,UteAb,ChA,ChB,ChC,ChD,Cognome,Nome,Note", "0001,,X,X,,,ROSSI MARIO,,",
          "0003,X,,,,,BIANCHI,,"}},
        {{"clock", "set"}, true, {"Data e ora aggiornate!"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args.join(u' ').toStdString());
        const CliProgram::Result r = cli(step.args, step.password ? kWithPassword : QStringList());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QString& text : step.out)
            EXPECT_TRUE(QString::fromUtf8(r.out).contains(text + u'\n'))
                << text.toStdString() << "\n in:\n"
                << r.out.toStdString();
    }
    EXPECT_EQ(rowsOf(today.addDays(-1)), (QStringList{"0001 08:01:12", "0002 08:15:40"}));
    EXPECT_EQ(rowsOf(today), QStringList{"0003 00:00:05"});
    QFile report(reportFile);
    EXPECT_TRUE(report.open(QIODevice::ReadOnly) && report.read(5) == "%PDF-");
    EXPECT_TRUE(SettingsFile(dir.paths()).LeggiImpostazione(u"COM") == u"1");
    EXPECT_TRUE(sim->status().contains(
        "clock=" + QDate::currentDate().toString(QStringLiteral("dd/MM/yy")).toLatin1()));
    EXPECT_TRUE(sim->status().contains("level=top"));
}

TEST_F(CliEndToEnd, ExitCodesTellScriptsWhatHappened) {
    laterRun();
    dir.writeFile(u"\\password.txt", "wrongpwd\n");
    const QString passwordFile = dir.path(u"\\password.txt");
    const struct {
        const char* name;
        QStringList args;
        QStringList env;
        int exitCode;
        QString message;  // the start of standard error
    } cases[] = {
        {"unknown command", {"frobnicate"}, {}, 2, L(u"Comando sconosciuto: ") + "frobnicate"},
        {"unknown option",
         {"download", "--fast"},
         kWithPassword,
         2,
         L(u"Opzione sconosciuta: ") + "--fast"},
        {"an option of another command",
         {"users", "list", "--from", "01/01/2026"},
         {},
         2,
         L(u"Opzione sconosciuta: ") + "--from"},
        {"a day that does not exist",
         {"gaps", "--from", "31/02/2026"},
         kWithPassword,
         2,
         L(u"Formato data non corretto! (gg/mm/aaaa)")},
        {"a time window that ends before it starts",
         {"search", "--from", "01/12/2026", "--to", "02/12/2026", "--start", "23:00:00",
          "--end", "06:00:00"},
         {},
         2,
         L(u"L'ora di partenza deve venire prima di quella di arrivo!")},
        {"no password",
         {"download"},
         {},
         2,
         L(u"Manca la password del KVR220: impostare la variabile d'ambiente KVR220_PASSWORD o indicare --password-file FILE.")},
        {"a password file that is not there",
         {"download", "--password-file", "/nonexistent/pw"},
         {},
         1,
         L(u"Impossibile leggere il file:")},
        {"the wrong password",
         {"download", "--password-file", passwordFile},
         kWithPassword,
         1,
         L(u"Password errata!")},
        {"help", {"gaps", "--help"}, {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliProgram::Result r = cli(c.args, c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(c.message)) << r.err.toStdString();
    }

    // The unit does not answer.
    sim->command("silent on");
    CliProgram::Result r = cli({"download"}, kWithPassword);
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    sim->command("silent off");

    // The window program holds the port and the day files.
    PortLock window(dir.paths());
    ProgramState stato;
    takePortLock(window, stato);
    ASSERT_TRUE(stato.portUnavailable.isEmpty());
    r = cli({"download"}, kWithPassword);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(), lockHeldMessage(*window.holder()));
    EXPECT_TRUE(r.err.contains(QByteArray::number(QCoreApplication::applicationPid())));
    // Reading needs no lock.
    EXPECT_EQ(cli({"users", "list"}).exitCode, 0);
}

// `detect --save` on a first run writes the system's default printer, its index and its name,
// as the window program's first detection does; PRN=-1 only where there is no printer. The
// program runs in this process, with the system's printers as the test sets them.
TEST_F(CliEndToEnd, DetectSaveWritesTheSystemsDefaultPrinter) {
    class Printers final : public PrinterList {
      public:
        Printers(QStringList names, QString standard)
            : names_(std::move(names)), default_(std::move(standard)) {}
        QStringList deviceNames() const override { return names_; }
        QString currentDeviceName() const override { return default_; }
        QString defaultDeviceName() const override { return default_; }

      private:
        QStringList names_;
        QString default_;
    };
    const struct {
        const char* name;
        QStringList installed;
        QString standard;
        QByteArray printerLines;
    } cases[] = {
        {"printers installed", {"Laser", "Ink", "PDF"}, "Ink", "PRN=1\r\nPRNNAME=Ink\r\n"},
        {"no printer", {}, "", "PRN=-1\r\nPRNNAME=\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.path(kImpostazioni));  // a first run
        const Printers printers(c.installed, c.standard);
        testing::internal::CaptureStdout();
        const int code = cli::run({"--folder", dir.paths().programDir(), "detect", "--save"},
                                  QCoreApplication::applicationDirPath(), QString(), printers);
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_EQ(code, 0) << said;
        EXPECT_EQ(dir.readFile(kImpostazioni),
                  "COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\nNUMEVOD=25\r\n" +
                      c.printerLines);
    }
    Lingua().CaricaLingua(kItaliano);
}

// The window program saves the user list while `users pull` reads the unit's (a slow line): the
// pull leaves the registry the window saved and fails, saying so, rather than replace it.
TEST_F(CliEndToEndInPieces, APullKeepsARegistryThatAnotherProgramSavedMeanwhile) {
    laterRun();
    CliProgram pull({"--folder", dir.paths().programDir(), "users", "pull"}, kWithPassword);
    ASSERT_TRUE(dir.hasWorkFile(WorkFileKind::RegistryCopy, pull.pid(), 30000));
    pull.send(SIGSTOP);
    {
        Status s;
        auto window = WorkingRegistry::open(dir.paths(), dbKey, &s);
        ASSERT_TRUE(window) << s.detail().toStdString();
        ASSERT_TRUE(window->database().Execute(
            {QStringLiteral("INSERT INTO Utenti (NumUte, Cognome) VALUES ('0042', 'Finestra')")}));
        ASSERT_TRUE(window->salva());
    }
    const QByteArray saved = dir.readFile(kAnagrafico);
    const CliProgram::Result r = pull.stop(SIGCONT, 60000);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(L(
        u"L'anagrafica è stata modificata da un altro programma durante l'aggiornamento e non è stata sostituita: ripetere il comando.")))
        << r.err.toStdString();
    EXPECT_EQ(dir.readFile(kAnagrafico), saved);
    EXPECT_EQ(dir.workFiles(), QStringList());
}

TEST_F(CliEndToEnd, AFolderWithoutSettingsAsksForADetectionFirst) {
    const CliProgram::Result r = cli({"capture"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("kvr220-cli detect --save")) << r.err.toStdString();
}

// The trace of a login and a download holds every byte but no character of the password.
TEST_F(CliEndToEnd, TheTraceMasksThePassword) {
    laterRun();
    const QString trace = dir.path(u"\\trace.txt");
    ASSERT_EQ(cli({"--trace", trace, "download"}, kWithPassword).exitCode, 0);
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QByteArray sent;
    for (const QByteArray& line : text.split('\n'))
        if (line.contains(" PC>   ")) sent += line.mid(line.indexOf(" PC>   ") + 7);
    EXPECT_EQ(sent.count('*'), kPassword.size());
    for (const QChar c : kPassword) EXPECT_FALSE(sent.contains(char(c.unicode()))) << c.toLatin1();
    EXPECT_FALSE(text.contains(kPassword.toLatin1()));
    EXPECT_TRUE(text.contains("UTENTE #0001")) << "what the unit listed is there";
}

}  // namespace
}  // namespace kvr
