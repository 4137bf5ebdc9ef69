#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "db/schema.h"
#include "registry/registro.h"
#include "support/support.h"

namespace kvr {
namespace {

DbKey key() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

class RegistroTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(createFromTemplate(dir.paths(), Template::Registry, kAnagrafico, key()));
    }
    // Opens the working copy and sets the surname of user `num` (adding the user).
    static void addUser(RegistroLavoro& r, const QString& num, const QString& cognome) {
        Status s;
        auto rs = r.database().OpenRecordset(
            {QStringLiteral("SELECT * FROM Utenti ORDER BY NumUte")}, RecordsetType::Dynaset, &s);
        ASSERT_TRUE(rs->AddNew());
        rs->SetField(u"NumUte", num);
        rs->SetField(u"Cognome", cognome);
        ASSERT_TRUE(rs->Update());
    }
    QStringList surnames(QStringView file) {
        Status s;
        auto db = Database::OpenDatabase(dir.path(file), key(), &s);
        if (!db) return {QStringLiteral("cannot open")};
        auto rs = db->OpenRecordset({QStringLiteral("SELECT * FROM Utenti ORDER BY NumUte")},
                                    RecordsetType::Snapshot, &s);
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext()) out << rs->Field(u"Cognome");
        return out;
    }
    test::TempProgramDir dir;
};

TEST_F(RegistroTest, TwoSavesKeepTheStateBeforeTheSecondInTheBackup) {
    Status s;
    auto first = RegistroLavoro::apri(dir.paths(), key(), &s);
    addUser(*first, QStringLiteral("0001"), QStringLiteral("D'Angelo"));
    ASSERT_TRUE(first->salva());
    EXPECT_FALSE(QFile::exists(dir.path(kAnatmp)));

    auto second = RegistroLavoro::apri(dir.paths(), key(), &s);
    addUser(*second, QStringLiteral("0002"), QStringLiteral("Rossi"));
    ASSERT_TRUE(second->salva());

    EXPECT_EQ(surnames(kAnagrafico), QStringList({"D'Angelo", "Rossi"}));
    EXPECT_EQ(surnames(kAnaBack), QStringList({"D'Angelo"}));
}

TEST_F(RegistroTest, DiscardingLeavesTheRegistryByteForByte) {
    const QByteArray before = dir.readFile(kAnagrafico);
    Status s;
    auto r = RegistroLavoro::apri(dir.paths(), key(), &s);
    addUser(*r, QStringLiteral("0001"), QStringLiteral("Bianchi"));
    r->scarta();
    EXPECT_EQ(dir.readFile(kAnagrafico), before);
    EXPECT_FALSE(QFile::exists(dir.path(kAnatmp)));
}

TEST_F(RegistroTest, AStaleWorkingCopyIsReplacedNotShown) {
    dir.writeFile(kAnatmp, "left over by a crash");
    Status s;
    auto r = RegistroLavoro::apri(dir.paths(), key(), &s);
    ASSERT_TRUE(r) << s.detail().toStdString();
    auto rs = r->database().OpenRecordset({QStringLiteral("SELECT * FROM Utenti")},
                                          RecordsetType::Snapshot, &s);
    EXPECT_EQ(rs->RecordCount(), 0);
}

TEST_F(RegistroTest, AFailedSaveLeavesTheRegistryAndKeepsTheWork) {
    const QByteArray before = dir.readFile(kAnagrafico);
    Status s;
    auto r = RegistroLavoro::apri(dir.paths(), key(), &s);
    addUser(*r, QStringLiteral("0001"), QStringLiteral("Verdi"));
    // The backup cannot be written: a folder stands where the backup file goes.
    QDir().mkpath(dir.path(kAnaBack));
    EXPECT_FALSE(r->salva());
    EXPECT_EQ(dir.readFile(kAnagrafico), before);
    addUser(*r, QStringLiteral("0002"), QStringLiteral("Neri"));  // the working copy is open again
}

}  // namespace
}  // namespace kvr
