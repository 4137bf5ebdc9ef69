#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "db/database.h"
#include "shell/avvio.h"
#include "shell/lingua.h"
#include "support/support.h"

namespace kvr {
namespace {

class FakePrinters : public PrinterList {
  public:
    QStringList names;
    QStringList deviceNames() const override { return names; }
    QString currentDeviceName() const override { return names.value(0); }
};

TEST(AvvioTest, AFirstRunPreparesTheDataFolderAndTheEmptyPasswordFile) {
    test::TempProgramDir dir;
    QDir(dir.path(u"\\Archivi")).removeRecursively();  // even the data folder is gone
    BasLingua lingua;
    StatoProgramma stato;
    ASSERT_TRUE(Avvio(dir.paths(), kFrancese, lingua, stato));

    EXPECT_EQ(stato.PrimoAvvio, 1);
    EXPECT_FALSE(stato.Collegato);
    EXPECT_EQ(stato.imp.Lingua, kFrancese);
    EXPECT_EQ(lingua.lingua(), kFrancese);
    EXPECT_EQ(dir.readFile(kPasswordFile), QByteArray(10, ' ') + "\r\n");
    EXPECT_TRUE(QDir(dir.path(u"\\Archivi\\Backup")).exists());
    EXPECT_FALSE(QFile::exists(dir.path(u"\\Impost.stp")));
    for (QStringView file : {u"\\Archivi\\Eventiorg.kvr", u"\\Archivi\\Eventitmp.kvr",
                             u"\\Archivi\\AnagraficoOrg.kvr", u"\\Archivi\\Anagrafico.kvr"}) {
        Status s;
        EXPECT_TRUE(Database::OpenDatabase(dir.path(file), stato.chiave(), &s))
            << s.detail().toStdString();
    }
}

TEST(AvvioTest, ExistingFilesAreNeverReplaced) {
    test::TempProgramDir dir;
    dir.writeFile(kPasswordFile, "scrambled password line\r\n");
    dir.writeFile(u"\\Archivi\\Anagrafico.kvr", "not even a database");
    BasLingua lingua;
    StatoProgramma stato;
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
    StatoProgramma stato;
    ASSERT_TRUE(Avvio(dir.paths(), kItaliano, lingua, stato));
    EXPECT_EQ(stato.PrimoAvvio, 0);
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

    FakePrinters printers;
    printers.names = {QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(StampanteIniziale(printers, stato.imp), 1);
    stato.imp.IndiceStampante = 2;
    EXPECT_EQ(StampanteIniziale(printers, stato.imp), -1);
    stato.imp.IndiceStampante = -1;
    EXPECT_EQ(StampanteIniziale(printers, stato.imp), -1);
}

}  // namespace
}  // namespace kvr
