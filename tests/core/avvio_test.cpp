#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "operations/avvio.h"
#include "base/lingua.h"
#include "db/database.h"
#include "db/schema.h"
#include "support/support.h"

namespace kvr {
namespace {

class FakePrinters : public PrinterList {
  public:
    QStringList names;
    QString chosen;
    QStringList deviceNames() const override { return names; }
    QString currentDeviceName() const override { return chosen; }
    void setCurrent(const QString& deviceName) override { chosen = deviceName; }
};

TEST(AvvioTest, AFirstRunPreparesTheDataFolderAndTheEmptyPasswordFile) {
    test::TempProgramDir dir;
    QDir(dir.path(u"\\Archivi")).removeRecursively();  // even the data folder is gone
    BasLingua lingua;
    ProgramState stato;
    ASSERT_TRUE(Avvio(dir.paths(), kFrancese, lingua, stato));

    EXPECT_EQ(stato.PrimoAvvio, DetectionMode::FirstRun);
    EXPECT_EQ(stato.imp.Lingua, kFrancese);
    EXPECT_EQ(lingua.lingua(), kFrancese);
    EXPECT_EQ(dir.readFile(kPasswordFile), QByteArray(10, ' ') + "\r\n");
    EXPECT_TRUE(QDir(dir.path(u"\\Archivi\\Backup")).exists());
    EXPECT_FALSE(QFile::exists(dir.path(u"\\Impost.stp")));
    for (QStringView file : {u"\\Archivi\\Eventiorg.kvr", u"\\Archivi\\Eventitmp.kvr",
                             u"\\Archivi\\AnagraficoOrg.kvr", u"\\Archivi\\Anagrafico.kvr"}) {
        Status s;
        EXPECT_TRUE(Database::OpenDatabase(dir.path(file), stato.key(), &s))
            << s.detail().toStdString();
    }
}

TEST(AvvioTest, ExistingFilesAreNeverReplaced) {
    test::TempProgramDir dir;
    dir.writeFile(kPasswordFile, "scrambled password line\r\n");
    dir.writeFile(u"\\Archivi\\Anagrafico.kvr", "not even a database");
    BasLingua lingua;
    ProgramState stato;
    ASSERT_TRUE(Avvio(dir.paths(), kItaliano, lingua, stato));
    EXPECT_EQ(dir.readFile(kPasswordFile), "scrambled password line\r\n");
    EXPECT_EQ(dir.readFile(u"\\Archivi\\Anagrafico.kvr"), "not even a database");
}

TEST(AvvioTest, ALaterRunReadsTheSettingsAndTheDatabaseKey) {
    test::TempProgramDir dir;
    dir.writeFile(u"\\Impost.stp",
                  "COM=3\r\nSETTINGS=4800,N,8,1\r\nLINGUA=3\r\nCHECK=15\r\nNUMEVOD=40\r\nPRN=1\r\n"
                  "DBKEY=site secret\r\n");
    BasLingua lingua;
    ProgramState stato;
    ASSERT_TRUE(Avvio(dir.paths(), kItaliano, lingua, stato));
    EXPECT_EQ(stato.PrimoAvvio, DetectionMode::None);
    EXPECT_EQ(stato.imp.NumCom, 3);
    EXPECT_EQ(stato.imp.Settings, QStringLiteral("4800,N,8,1"));
    EXPECT_EQ(lingua.lingua(), kInglese);
    EXPECT_FALSE(QFile::exists(dir.path(kPasswordFile)));  // made on a first run only
    // The templates are keyed with the site's own key.
    Status s;
    EXPECT_TRUE(Database::OpenDatabase(dir.path(u"\\Archivi\\Anagrafico.kvr"),
                                       DbKey::forPassphrase(QStringLiteral("site secret")), &s));
    EXPECT_FALSE(Database::OpenDatabase(dir.path(u"\\Archivi\\Anagrafico.kvr"),
                                        DbKey::forPassphrase(DbKey::defaultPassphrase()), &s));
}

// A program folder started with `settings` as its settings file (none when empty).
struct Started {
    Started(const QByteArray& settings, int systemLanguage) {
        if (!settings.isEmpty()) dir.writeFile(u"\\Impost.stp", settings);
        status = Avvio(dir.paths(), systemLanguage, lingua, stato);
    }
    test::TempProgramDir dir;
    BasLingua lingua;
    ProgramState stato;
    Status status;
};

// Until the file holds a COM line the program has never written it: a site that wrote only its
// DBKEY line before the first start gets a first run, with its key.
TEST(AvvioTest, AFileWithoutACOMLineIsAFirstRun) {
    struct Case {
        const char* name;
        QByteArray settings;  // empty: no file
        bool firstRun;
        QString passphrase;
    };
    const QString site = QStringLiteral("site secret");
    const std::vector<Case> cases = {
        {"no file", {}, true, DbKey::defaultPassphrase()},
        {"only the site's key", "DBKEY=site secret\r\n", true, site},
        {"empty file", "\r\n", true, DbKey::defaultPassphrase()},
        {"other lines but no COM", "SETTINGS=4800,N,8,1\r\nLINGUA=3\r\nDBKEY=site secret\r\n", true,
         site},
        {"a COM line", "COM=2\r\nDBKEY=site secret\r\n", false, site},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Started start(c.settings, kFrancese);
        ASSERT_TRUE(start.status);
        EXPECT_EQ(start.stato.PrimoAvvio,
                  c.firstRun ? DetectionMode::FirstRun : DetectionMode::None);
        EXPECT_EQ(QFile::exists(start.dir.path(kPasswordFile)), c.firstRun);
        if (c.firstRun) {
            EXPECT_EQ(start.stato.imp.Lingua, kFrancese);
            EXPECT_EQ(start.stato.imp.NumCom, 0);  // nothing known until the first detection
        }
        Status s;
        EXPECT_TRUE(Database::OpenDatabase(start.dir.path(u"\\Archivi\\Anagrafico.kvr"),
                                           DbKey::forPassphrase(c.passphrase), &s))
            << s.detail().toStdString();
    }
}

// The settings' printer at start. With a name (PRNNAME) it is found by its name wherever the
// system's list now has it, and PRN is corrected in the file without a word; a named printer
// that is gone stays the one printed to, so that printing says it is not available instead of
// sending the report to whatever printer now stands at its index. Without a name the index
// chooses, as before names were kept; a first run has no PRN line yet, so the system's default
// printer stays current (and is what the first detection writes).
TEST(AvvioTest, TheSettingsPrinterIsFoundByItsNameAndTheIndexFollows) {
    struct Case {
        const char* name;
        QByteArray settings;  // empty: no file
        QStringList installed;
        QString current;     // made current; empty: the system's default stays
        QByteArray prnLine;  // the file's PRN line afterwards; empty: no file
    };
    const QStringList two = {"A", "B"};
    const std::vector<Case> cases = {
        {"first run", {}, two, "", ""},
        {"first run, only the site's key", "DBKEY=k\r\n", two, "", ""},
        {"no name, PRN=1", "COM=1\r\nPRN=1\r\n", two, "B", "PRN=1"},
        {"no name, PRN=0", "COM=1\r\nPRN=0\r\n", two, "A", "PRN=0"},
        {"no name, PRN empty: index 0", "COM=1\r\nPRN=\r\n", two, "A", "PRN="},
        {"no name, PRN beyond the list", "COM=1\r\nPRN=2\r\n", two, "", "PRN=2"},
        {"no name, PRN=-1", "COM=1\r\nPRN=-1\r\n", two, "", "PRN=-1"},
        {"an empty name: the index", "COM=1\r\nPRN=1\r\nPRNNAME=\r\n", two, "B", "PRN=1"},
        {"index and name agree", "COM=1\r\nPRN=1\r\nPRNNAME=B\r\n", two, "B", "PRN=1"},
        {"a printer added before it",
         "COM=1\r\nPRN=1\r\nPRNNAME=B\r\n",
         {"New", "A", "B"},
         "B",
         "PRN=2"},
        {"a printer removed before it", "COM=1\r\nPRN=1\r\nPRNNAME=B\r\n", {"B"}, "B", "PRN=0"},
        {"an index beyond the list", "COM=1\r\nPRN=7\r\nPRNNAME=A\r\n", two, "A", "PRN=0"},
        {"the named printer gone, another at its index", "COM=1\r\nPRN=1\r\nPRNNAME=Old\r\n", two,
         "Old", "PRN=1"},
        {"no printers, a name", "COM=1\r\nPRN=0\r\nPRNNAME=A\r\n", {}, "A", "PRN=0"},
        {"no printers, no name", "COM=1\r\nPRN=0\r\n", {}, "", "PRN=0"},
        // The PDF file in the printer's place: left as it is, no printer made current.
        {"the PDF file", "COM=1\r\nPRN=-1\r\nPRNNAME=*PDF\r\n", two, "", "PRN=-1"},
        {"a name with blanks, '=' and a degree sign",
         "COM=1\r\nPRN=0\r\nPRNNAME=Piano%203%C2%B0%3DUfficio\r\n",
         {"A", "Piano 3°=Ufficio"},
         "Piano 3°=Ufficio",
         "PRN=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The site's key line is kept by the correction, as by every write.
        const QByteArray settings =
            c.settings.contains("COM=") ? c.settings + "DBKEY=k\r\n" : c.settings;
        Started start(settings, kItaliano);
        ASSERT_TRUE(start.status);
        FakePrinters printers;
        printers.names = c.installed;
        EXPECT_EQ(StampanteIniziale(start.dir.paths(), printers, start.stato), c.current);
        EXPECT_EQ(printers.chosen, c.current);
        if (c.prnLine.isEmpty()) {
            EXPECT_EQ(start.dir.readFile(kImpostazioni), settings);
            continue;
        }
        // Only the PRN line may change.
        QByteArray wanted = settings;
        const qsizetype at = wanted.indexOf("PRN=");
        wanted.replace(at, wanted.indexOf("\r\n", at) - at, c.prnLine);
        EXPECT_EQ(start.dir.readFile(kImpostazioni), wanted);
        EXPECT_EQ(start.stato.imp.IndiceStampante, c.prnLine.mid(4).toInt());
    }
}

// A file standing where a folder belongs stops the start with a message in the program's
// language naming the path; the file is left alone.
TEST(AvvioTest, AFileWhereAFolderBelongsIsNamedInTheProgramsLanguage) {
    for (const QStringView folder : {u"\\Archivi\\Backup", u"\\Archivi"}) {
        const QString name = folder.toString();
        SCOPED_TRACE(name.toStdString());
        test::TempProgramDir dir;
        QDir(dir.path(u"\\Archivi")).removeRecursively();
        if (folder != u"\\Archivi") QDir().mkpath(dir.path(u"\\Archivi"));
        dir.writeFile(folder, "not a folder");
        BasLingua lingua;
        ProgramState stato;
        const Status s = Avvio(dir.paths(), kFrancese, lingua, stato);
        ASSERT_FALSE(s);
        const TabellaLingua& t = TabellaLingua::incorporata();
        const QStringList lines = s.detail().split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 3) << s.detail().toStdString();
        EXPECT_EQ(lines[0], t.text(u"Impossibile creare la cartella:", kFrancese));
        EXPECT_EQ(lines[1], QDir::toNativeSeparators(dir.path(folder)));
        EXPECT_EQ(lines[2], t.text(u"Al suo posto c'è un file con lo stesso nome: spostarlo o "
                                    u"rinominarlo, poi riavviare il programma.",
                                    kFrancese));
        EXPECT_EQ(dir.readFile(folder), "not a folder");
    }
}

// An installed program keeps its data apart from what it was installed with: a first start in
// a new data folder (made with the folders above it) copies the installed templates when they
// open with the key in use, and makes them from the schema for a site with a key of its own.
TEST(AvvioTest, AFirstStartApartFromTheInstallationCopiesTheInstalledTemplates) {
    const DbKey standard = DbKey::forPassphrase(DbKey::defaultPassphrase());
    test::TempProgramDir installation;
    for (Template t : kAllTemplates)
        ASSERT_TRUE(createFromSchema(installation.path(templatePath(t)), t, standard));

    for (const bool siteKey : {false, true}) {
        SCOPED_TRACE(siteKey ? "a site key" : "the default key");
        QTemporaryDir home;
        const AppPaths paths(home.path() + QStringLiteral("/.local/share/kvr220"),
                             installation.paths().programDir());
        if (siteKey) {
            QDir().mkpath(paths.programDir());
            QFile f(paths.path(u"\\Impost.stp"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("DBKEY=site secret\r\n");
        }
        BasLingua lingua;
        ProgramState stato;
        ASSERT_TRUE(Avvio(paths, kItaliano, lingua, stato));
        for (Template t : kAllTemplates) {
            QFile made(paths.path(templatePath(t)));
            QFile installed(installation.path(templatePath(t)));
            ASSERT_TRUE(made.open(QIODevice::ReadOnly) && installed.open(QIODevice::ReadOnly));
            EXPECT_EQ(made.readAll() == installed.readAll(), !siteKey)
                << made.fileName().toStdString();
            Status s;
            EXPECT_TRUE(Database::OpenDatabase(made.fileName(), stato.key(), &s))
                << s.detail().toStdString();
        }
        // Nothing is written where the program was installed.
        EXPECT_EQ(QDir(installation.path(u"\\Archivi")).entryList(QDir::Files).size(), 3);
    }
}

}  // namespace
}  // namespace kvr
