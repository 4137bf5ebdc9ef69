/*
 * Tests for the working copy of the user registry. Before each test SetUp creates the registry
 * file from its template. Each test then takes a working copy with WorkingRegistry::open, adds
 * users to it through a recordset, and ends with salva to write it back or scarta to drop it.
 * Results are read straight from the registry and backup files, outside any working copy, and the
 * tests also check that no work files are left behind.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "db/schema.h"
#include "registry/registro.h"
#include "support/support.h"

namespace kvr {
namespace {

// Every open and create in these tests uses this same key, built from the default passphrase, so
// the template, the working copies and the direct reads can all decrypt one another's files.
DbKey key() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

class RegistroTest : public ::testing::Test {
  protected:
    // Each test starts from a fresh registry with no users, so surname lists compare exactly.
    void SetUp() override {
        ASSERT_TRUE(createFromTemplate(dir.paths(), Template::Registry, kAnagrafico, key()));
    }
    // Opens the working copy and sets the surname of user `num` (adding the user).
    static void addUser(WorkingRegistry& r, const QString& num, const QString& cognome) {
        Status s;
        // The Dynaset recordset is the updatable kind that AddNew and Update need. The open status
        // is not checked here; a failed Update stops the test.
        auto rs = r.database().OpenRecordset(
            {QStringLiteral("SELECT * FROM Utenti ORDER BY NumUte")}, RecordsetType::Dynaset, &s);
        ASSERT_TRUE(rs->AddNew());
        rs->SetField(u"NumUte", num);
        rs->SetField(u"Cognome", cognome);
        ASSERT_TRUE(rs->Update());
    }
    // Reads a file directly rather than through a working copy. If the file cannot be opened it
    // returns a marker entry, so the comparison fails with a readable value.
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
    auto first = WorkingRegistry::open(dir.paths(), key(), &s);
    addUser(*first, QStringLiteral("0001"), QStringLiteral("D'Angelo"));
    ASSERT_TRUE(first->salva());
    // A successful save leaves no working copy behind.
    EXPECT_EQ(dir.workFiles(), QStringList());

    auto second = WorkingRegistry::open(dir.paths(), key(), &s);
    addUser(*second, QStringLiteral("0002"), QStringLiteral("Rossi"));
    ASSERT_TRUE(second->salva());

    EXPECT_EQ(surnames(kAnagrafico), QStringList({"D'Angelo", "Rossi"}));
    // The second save moved the registry as it stood before it, holding only the first user, into
    // the backup.
    EXPECT_EQ(surnames(kAnaBack), QStringList({"D'Angelo"}));
}

TEST_F(RegistroTest, DiscardingLeavesTheRegistryByteForByte) {
    const QByteArray before = dir.readFile(kAnagrafico);
    Status s;
    auto r = WorkingRegistry::open(dir.paths(), key(), &s);
    addUser(*r, QStringLiteral("0001"), QStringLiteral("Bianchi"));
    r->scarta();
    EXPECT_EQ(dir.readFile(kAnagrafico), before);
    EXPECT_EQ(dir.workFiles(), QStringList());
}

// Two programs on one folder (two owners of work files, as two processes) each edit a working
// copy of their own: neither opening, discarding nor saving touches the other's.
TEST_F(RegistroTest, TwoProgramsEditTheirOwnWorkingCopies) {
    AppPaths secondProgram = dir.paths();
    // A different work-file owner makes these paths act as a second program on the same folder.
    secondProgram.setWorkFileOwner(dir.paths().workFileOwner() + 1);
    Status s;
    auto mine = WorkingRegistry::open(dir.paths(), key(), &s);
    addUser(*mine, QStringLiteral("0001"), QStringLiteral("Rossi"));
    auto theirs = WorkingRegistry::open(secondProgram, key(), &s);
    ASSERT_TRUE(mine && theirs);
    EXPECT_NE(mine->file(), theirs->file());
    addUser(*theirs, QStringLiteral("0002"), QStringLiteral("Bianchi"));
    theirs->scarta();
    EXPECT_TRUE(QFile::exists(mine->file()));
    // Discarding theirs did not touch the registry, so mine sees no change.
    EXPECT_FALSE(mine->registryChanged());

    theirs = WorkingRegistry::open(secondProgram, key(), &s);
    addUser(*theirs, QStringLiteral("0003"), QStringLiteral("Verdi"));
    ASSERT_TRUE(theirs->salva());
    // Their copy was taken after the discard from the still-empty registry, so it holds only their
    // user.
    EXPECT_EQ(surnames(kAnagrafico), QStringList({"Verdi"}));
    // Mine learns that the registry it was taken from is gone; saved anyway, it holds mine.
    EXPECT_TRUE(mine->registryChanged());
    ASSERT_TRUE(mine->salva());
    EXPECT_EQ(surnames(kAnagrafico), QStringList({"Rossi"}));
    EXPECT_EQ(surnames(kAnaBack), QStringList({"Verdi"}));
    EXPECT_EQ(dir.workFiles(), QStringList());
}

// What counts as a change of the registry since the working copy was taken: its bytes, not the
// time it was written.
TEST_F(RegistroTest, TheRegistryChangedWhenItsBytesDid) {
    const struct {
        const char* name;
        void (*change)(const test::TempProgramDir& dir);
        bool changed;
    } cases[] = {
        {"untouched", [](const test::TempProgramDir&) {}, false},
        {"written again with the same bytes",
         [](const test::TempProgramDir& d) {
             const QByteArray bytes = d.readFile(kAnagrafico);
             // Removing and then writing gives the file a new write time but the same bytes;
             // registryChanged must still report false.
             ASSERT_TRUE(QFile::remove(d.path(kAnagrafico)));
             d.writeFile(kAnagrafico, bytes);
         },
         false},
        {"one byte other, the same size",
         [](const test::TempProgramDir& d) {
             QByteArray bytes = d.readFile(kAnagrafico);
             // Flipping the lowest bit of the last byte changes the content but keeps the file
             // size.
             bytes[bytes.size() - 1] = char(bytes.back() ^ 1);
             d.writeFile(kAnagrafico, bytes);
         },
         true},
        {"replaced by another program's save",
         [](const test::TempProgramDir& d) {
             AppPaths other = d.paths();
             other.setWorkFileOwner(other.workFileOwner() + 1);
             Status s;
             auto theirs = WorkingRegistry::open(other, key(), &s);
             addUser(*theirs, QStringLiteral("0009"), QStringLiteral("Neri"));
             ASSERT_TRUE(theirs->salva());
         },
         true},
        {"removed", [](const test::TempProgramDir& d) { QFile::remove(d.path(kAnagrafico)); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Recreated on every pass, since an earlier case may have altered or removed the registry.
        ASSERT_TRUE(createFromTemplate(dir.paths(), Template::Registry, kAnagrafico, key()));
        Status s;
        auto r = WorkingRegistry::open(dir.paths(), key(), &s);
        ASSERT_TRUE(r) << s.detail().toStdString();
        c.change(dir);
        EXPECT_EQ(r->registryChanged(), c.changed);
        r->scarta();
    }
}

TEST_F(RegistroTest, AFailedSaveLeavesTheRegistryAndKeepsTheWork) {
    const QByteArray before = dir.readFile(kAnagrafico);
    Status s;
    auto r = WorkingRegistry::open(dir.paths(), key(), &s);
    addUser(*r, QStringLiteral("0001"), QStringLiteral("Verdi"));
    // The backup cannot be written: a folder stands where the backup file goes.
    QDir().mkpath(dir.path(kAnaBack));
    // The save fails before the registry is replaced, so its bytes stay as they were.
    EXPECT_FALSE(r->salva());
    EXPECT_EQ(dir.readFile(kAnagrafico), before);
    addUser(*r, QStringLiteral("0002"), QStringLiteral("Neri"));  // the working copy is open again
}

}  // namespace
}  // namespace kvr
