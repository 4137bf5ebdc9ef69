/*
 * Exercises the encrypted database layer on files made from the Events and Registry templates in a
 * temporary program folder. Recordset dynasets and snapshots are used for adding, editing,
 * deleting and finding rows, PreparedStatement for row-by-row scans, and DbKey for the key
 * statement. Every file is opened with the key of the default passphrase unless a case supplies
 * another. Several tests compare a file's bytes before and after, to show that failed opens,
 * read-only connections and recovery where the folder cannot be written leave it unchanged.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

#include "db/database.h"
#include "db/preparedstatement.h"
#include "db/schema.h"
#include "support/eventfiles.h"
#include "support/support.h"
#include "support/unprivileged.h"

namespace kvr {
namespace {

// Both queries fix the row order, events by date then time and users by number, so positions after
// a Requery are predictable.
const QString kEvents = QStringLiteral("SELECT * FROM Eventi ORDER BY Data, Ora");
const QString kUsers = QStringLiteral("SELECT * FROM Utenti ORDER BY NumUte");

DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

class DatabaseTest : public ::testing::Test {
  protected:
    // Each test starts with one day file of events and the registry, both copied from their
    // templates; an ASSERT in SetUp stops the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(createFromTemplate(paths(), Template::Events,
                                       u"\\Archivi\\Eventi_05-12-2026.kvr", testKey()));
        ASSERT_TRUE(createFromTemplate(paths(), Template::Registry, u"\\Archivi\\Anagrafico.kvr",
                                       testKey()));
    }
    AppPaths paths() const { return dir.paths(); }
    // A failed open is recorded as a test failure with the status detail, and the pointer,
    // possibly null, is still returned to the caller.
    std::unique_ptr<Database> open(QStringView rel) {
        Status s;
        auto db = Database::OpenDatabase(dir.path(rel), testKey(), &s);
        EXPECT_TRUE(s) << s.detail().toStdString();
        return db;
    }
    // Adds one row through AddNew, SetField and Update, with AbUte set to a single space. The
    // ASSERTs here end only this void helper, not the calling test.
    static void addEvent(Recordset& rs, const QString& num, const QString& data,
                         const QString& ora) {
        ASSERT_TRUE(rs.AddNew());
        rs.SetField(u"NumUte", num);
        rs.SetField(u"Data", data);
        rs.SetField(u"Ora", ora);
        rs.SetField(u"AbUte", QStringLiteral(" "));
        ASSERT_TRUE(rs.Update());
    }
    test::TempProgramDir dir;
};

TEST_F(DatabaseTest, RowsAddedToADynasetAreStoredAndComeBackInQueryOrder) {
    auto db = open(u"\\Archivi\\Eventi_05-12-2026.kvr");
    Status s;
    auto rs = db->OpenRecordset({kEvents}, RecordsetType::Dynaset, &s);
    ASSERT_TRUE(s);
    // A dynaset on an empty file starts at Eof, with position -1.
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->AbsolutePosition(), -1);
    addEvent(*rs, QStringLiteral("0007"), QStringLiteral("05/12/2026"), QStringLiteral("14:00:00"));
    addEvent(*rs, QStringLiteral("0002"), QStringLiteral("05/12/2026"), QStringLiteral("09:30:00"));
    // Appended rows show at the end until the set is re-queried.
    EXPECT_EQ(rs->RecordCount(), 2);
    // After Requery the set follows the ORDER BY, so the 09:30 row added second comes first and
    // the 14:00 row is last, at position 1.
    ASSERT_TRUE(rs->Requery());
    EXPECT_EQ(rs->Field(u"Ora"), QStringLiteral("09:30:00"));
    rs->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_EQ(rs->Field(u"NumUte"), QStringLiteral("0007"));
    EXPECT_EQ(rs->Field(u"Canale"), QString());  // never written: empty text, not an error
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());

    // A second connection (another window) sees the rows.
    auto reader = open(u"\\Archivi\\Eventi_05-12-2026.kvr");
    auto snap = reader->OpenRecordset({kEvents}, RecordsetType::Snapshot, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(snap->RecordCount(), 2);
    // A snapshot refuses AddNew, so only a dynaset can change rows.
    EXPECT_FALSE(snap->AddNew());
}

TEST_F(DatabaseTest, EditAndDeleteChangeTheFileAndTheSet) {
    auto db = open(u"\\Archivi\\Anagrafico.kvr");
    Status s;
    auto rs = db->OpenRecordset({kUsers}, RecordsetType::Dynaset, &s);
    for (const char* n : {"0001", "0002", "0003"}) {
        ASSERT_TRUE(rs->AddNew());
        rs->SetField(u"NumUte", QString::fromLatin1(n));
        ASSERT_TRUE(rs->Update());
    }
    // MoveFirst then MoveNext makes 0002 current, so it is the row whose surname changes; deleting
    // the first row afterwards leaves 0002 current.
    rs->MoveFirst();
    rs->MoveNext();
    ASSERT_TRUE(rs->Edit());
    rs->SetField(u"Cognome", QStringLiteral("D'Angelo"));
    ASSERT_TRUE(rs->Update());
    rs->MoveFirst();
    ASSERT_TRUE(rs->Delete());
    EXPECT_EQ(rs->Field(u"NumUte"), QStringLiteral("0002"));  // the next row is current

    // Requery reads the file again, so two rows and the kept surname show that the edit and the
    // delete reached the file, not only the set.
    ASSERT_TRUE(rs->Requery());
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Field(u"Cognome"), QStringLiteral("D'Angelo"));
}

// Criteria and conditions carry outside text as values, never as SQL.
TEST_F(DatabaseTest, OutsideTextIsMatchedAsAValueNeverAsSql) {
    auto db = open(u"\\Archivi\\Anagrafico.kvr");
    Status s;
    auto rs = db->OpenRecordset({kUsers}, RecordsetType::Dynaset, &s);
    // The apostrophe and the quoted OR clause would change an SQL string built by joining text;
    // FindFirst must still match each as a plain value and land on its own row.
    const QStringList numbers = {QStringLiteral("0001"), QStringLiteral("00'1"),
                                 QStringLiteral("' OR ''='"), QStringLiteral("0003")};
    for (const QString& n : numbers) {
        ASSERT_TRUE(rs->AddNew());
        rs->SetField(u"NumUte", n);
        rs->SetField(u"Note", QStringLiteral("row ") + n);
        ASSERT_TRUE(rs->Update());
    }
    for (const QString& n : numbers) {
        EXPECT_TRUE(rs->FindFirst({{QStringLiteral("NumUte"), n}})) << n.toStdString();
        EXPECT_EQ(rs->Field(u"Note"), QStringLiteral("row ") + n);
    }
    // A miss returns false and also sets NoMatch.
    EXPECT_FALSE(rs->FindFirst({{QStringLiteral("NumUte"), QStringLiteral("0002")}}));
    EXPECT_TRUE(rs->NoMatch());

    // The second element of the statement's braces supplies the value for the placeholder, so the
    // injection text matches only the one row stored with it.
    auto found = db->OpenRecordset(
        {QStringLiteral("SELECT * FROM Utenti WHERE NumUte=? ORDER BY NumUte"), {numbers[2]}},
        RecordsetType::Snapshot, &s);
    ASSERT_TRUE(s);
    ASSERT_EQ(found->RecordCount(), 1);
    EXPECT_EQ(found->Field(u"NumUte"), numbers[2]);
}

TEST_F(DatabaseTest, FindFirstFindsTheFirstMatchInSetOrderAndSeesNewRows) {
    auto db = open(u"\\Archivi\\Eventi_05-12-2026.kvr");
    Status s;
    auto rs = db->OpenRecordset({kEvents}, RecordsetType::Dynaset, &s);
    addEvent(*rs, QStringLiteral("0007"), QStringLiteral("05/12/2026"), QStringLiteral("10:00:00"));
    // The rows are added out of time order; after Requery, FindFirst walks the set in ORDER BY
    // order and so stops on the 08:00 row, not on the row added first.
    addEvent(*rs, QStringLiteral("0007"), QStringLiteral("05/12/2026"), QStringLiteral("08:00:00"));
    ASSERT_TRUE(rs->Requery());
    const Criteria user7 = {{QStringLiteral("NumUte"), QStringLiteral("0007")}};
    ASSERT_TRUE(rs->FindFirst(user7));
    EXPECT_EQ(rs->Field(u"Ora"), QStringLiteral("08:00:00"));

    const Criteria late = {{QStringLiteral("NumUte"), QStringLiteral("0009")},
                           {QStringLiteral("Ora"), QStringLiteral("23:00:00")}};
    EXPECT_FALSE(rs->FindFirst(late));
    // A row appended after the last Requery is found without another Requery; it sits at position
    // 2, after the two re-queried rows.
    addEvent(*rs, QStringLiteral("0009"), QStringLiteral("05/12/2026"), QStringLiteral("23:00:00"));
    EXPECT_TRUE(rs->FindFirst(late));
    EXPECT_EQ(rs->AbsolutePosition(), 2);
}

// A file that cannot be opened is named and left exactly as it was.
TEST_F(DatabaseTest, BadFilesAreReportedAndLeftUntouched) {
    // The good file is used whole with a wrong key and cut to its first 100 bytes; the ASSERT
    // makes sure that cut really drops data.
    const QByteArray good = dir.readFile(u"\\Archivi\\Eventi_05-12-2026.kvr");
    ASSERT_GT(good.size(), 100);
    struct Case {
        const char* name;
        QByteArray bytes;
        DbKey key;
    };
    const Case cases[] = {
        {"text file", QByteArray("COM=1\r\nSETTINGS=9600,N,8,1\r\n"), testKey()},
        {"truncated", good.left(100), testKey()},
        {"another key", good, DbKey::forPassphrase(QStringLiteral("another"))},
        {"zero bytes", QByteArray(4096, '\0'), testKey()},
    };
    for (const Case& c : cases) {
        dir.writeFile(u"\\Archivi\\Bad.kvr", c.bytes);
        Status s;
        auto db = Database::OpenDatabase(dir.path(u"\\Archivi\\Bad.kvr"), c.key, &s);
        std::unique_ptr<Recordset> rs;
        // The status checked is OpenRecordset's when OpenDatabase succeeded, otherwise
        // OpenDatabase's; either way it must be Damaged and name the file.
        if (db) rs = db->OpenRecordset({kEvents}, RecordsetType::Snapshot, &s);
        EXPECT_EQ(s.code(), Code::Damaged) << c.name;
        EXPECT_TRUE(s.detail().contains(QStringLiteral("Bad.kvr"))) << c.name;
        // Both handles are released before the bytes are compared, so the comparison also covers
        // anything done when they close.
        rs.reset();
        db.reset();
        EXPECT_EQ(dir.readFile(u"\\Archivi\\Bad.kvr"), c.bytes) << c.name;
    }
    Status s;
    // A missing file gives NotFound and a null pointer, and no file is created at that path.
    EXPECT_EQ(Database::OpenDatabase(dir.path(u"\\Archivi\\Missing.kvr"), testKey(), &s), nullptr);
    EXPECT_EQ(s.code(), Code::NotFound);
    EXPECT_FALSE(QFile::exists(dir.path(u"\\Archivi\\Missing.kvr")));
}

// A writer that died mid-transaction leaves its journal beside the file. A reader sees the file as
// it was last committed, never as damaged: recovered in place where it may write, and from a copy
// where it may not, which leaves the file and its journal as they are.
TEST_F(DatabaseTest, AReaderRecoversAFileWhoseWriterDiedMidTransaction) {
    const QString path = dir.path(u"\\Archivi\\Eventi_05-12-2026.kvr");
    const QString journal = path + QStringLiteral("-journal");
    {
        auto db = open(u"\\Archivi\\Eventi_05-12-2026.kvr");
        Status s;
        auto rs = db->OpenRecordset({kEvents}, RecordsetType::Dynaset, &s);
        addEvent(*rs, QStringLiteral("0007"), QStringLiteral("05/12/2026"),
                 QStringLiteral("08:00:00"));
    }
    // The journal is left over a file whose committed state holds only the 08:00 event, so reading
    // it as committed means a count of exactly 1.
    ASSERT_TRUE(test::leaveJournal(path, testKey(), QStringLiteral("05/12/2026")));
    const auto bytes = [](const QString& f) {
        QFile file(f);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray fileBefore = bytes(path), journalBefore = bytes(journal);
    // Passes only when the read-only open reports recovered(), the count matches the commit, and
    // path() still names the original file.
    const auto readsAsCommitted = [&] {
        Status s;
        auto db = Database::OpenDatabase(path, testKey(), &s, OpenMode::ReadOnly);
        QString count;
        return db && db->recovered() &&
               db->QueryValue({QStringLiteral("SELECT count(*) FROM Eventi")}, &count) &&
               count == QStringLiteral("1") && db->path() == path;
    };

    // A folder the reader may not write: an archive on a read-only share.
    const QString archive = dir.path(u"\\Archivi");
    // Read and execute permissions without write; this local name shadows the fixture's open
    // method within the test.
    const auto open = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    const QString root = QFileInfo(dir.path(u"\\Impost.stp")).absolutePath();
    // Only the archive folder loses its write bit while the file and journal stay owner-writable,
    // and the reader runs through test::asUnprivilegedUser so that the missing write bit applies
    // to it.
    QFile::setPermissions(root, open | QFile::WriteOwner);
    QFile::setPermissions(archive, open);
    for (const QString& f : {path, journal})
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_TRUE(test::asUnprivilegedUser(readsAsCommitted));
    EXPECT_EQ(bytes(path), fileBefore);
    EXPECT_EQ(bytes(journal), journalBefore);

    // A folder it may write: the journal is rolled back once, and the file reads as committed.
    QFile::setPermissions(archive, open | QFile::WriteOwner);
    // With write permission back, the same read-only open rolls the journal back in place and
    // removes it; a second open then has nothing to recover, so recovered() is false.
    EXPECT_TRUE(readsAsCommitted());
    EXPECT_FALSE(QFile::exists(journal));
    Status s;
    auto again = Database::OpenDatabase(path, testKey(), &s, OpenMode::ReadOnly);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->recovered());
}

TEST_F(DatabaseTest, TemplatesAreRemadeWhenMissingAndCopiesNeverOverwrite) {
    // With the events template removed, createFromTemplate must make it again before copying from
    // it.
    QFile::remove(dir.path(u"\\Archivi\\Eventiorg.kvr"));
    ASSERT_TRUE(createFromTemplate(paths(), Template::Events, u"\\Archivi\\Eventi_06-12-2026.kvr",
                                   testKey()));
    EXPECT_TRUE(QFile::exists(dir.path(u"\\Archivi\\Eventiorg.kvr")));
    auto db = open(u"\\Archivi\\Eventi_06-12-2026.kvr");
    Status s;
    auto rs = db->OpenRecordset({kEvents}, RecordsetType::Dynaset, &s);
    ASSERT_TRUE(s);
    // The new day file carries the template's seven columns in this order.
    EXPECT_EQ(rs->FieldNames(),
              QStringList({"NumUte", "Data", "Ora", "AbUte", "Canale", "AbCh", "DataOrd"}));
    addEvent(*rs, QStringLiteral("0001"), QStringLiteral("06/12/2026"), QStringLiteral("07:00:00"));
    rs.reset();
    db.reset();

    const QByteArray before = dir.readFile(u"\\Archivi\\Eventi_06-12-2026.kvr");
    // The name differs from the existing day file only in letter case; the call must succeed and
    // the existing file's bytes must stay as they were.
    ASSERT_TRUE(createFromTemplate(paths(), Template::Events, u"\\Archivi\\EVENTI_06-12-2026.kvr",
                                   testKey()));
    EXPECT_EQ(dir.readFile(u"\\Archivi\\Eventi_06-12-2026.kvr"), before);
}

// A scan reads row by row; a read-only connection changes nothing; an interrupt ends a scan
// with Cancelled, which a cancelled search relies on to stop inside a long file.
TEST_F(DatabaseTest, PreparedScansReadOnlyConnectionsAndInterrupts) {
    {
        auto db = open(u"\\Archivi\\Eventi_05-12-2026.kvr");
        Status s;
        auto insert = PreparedStatement::prepare(
            *db, {QStringLiteral("INSERT INTO Eventi (NumUte, Ora) VALUES (?, ?)")}, &s);
        ASSERT_TRUE(insert) << s.detail().toStdString();
        ASSERT_TRUE(db->BeginTrans());
        // 3000 inserts in one transaction: odd i binds "0007" and even i an empty value, so 1500
        // rows match later; the time is i padded to eight characters, e.g. 42 gives "00000042".
        for (int i = 0; i < 3000; ++i) {
            const QByteArray ora = QByteArray::number(i).rightJustified(8, '0');
            insert->bind(1, i % 2 ? "0007" : "");
            insert->bind(2, ora);
            ASSERT_TRUE(insert->run());
        }
        insert.reset();
        ASSERT_TRUE(db->CommitTrans());
    }
    // Taken before the read-only connection opens, so the final comparison covers the refused
    // DELETE and the interrupted scan as well.
    const QByteArray before = dir.readFile(u"\\Archivi\\Eventi_05-12-2026.kvr");
    Status s;
    auto db = Database::OpenDatabase(dir.path(u"\\Archivi\\Eventi_05-12-2026.kvr"), testKey(), &s,
                                     OpenMode::ReadOnly);
    ASSERT_TRUE(db);
    auto scan = PreparedStatement::prepare(
        *db, {QStringLiteral("SELECT NumUte FROM Eventi WHERE NumUte=? ORDER BY rowid"), {"0007"}},
        &s);
    ASSERT_TRUE(scan);
    int rows = 0;
    while (scan->next()) rows += scan->text(0) == QByteArrayView("0007");
    // next() returns false both at the end and on an error, so status() after the loop tells the
    // two apart.
    EXPECT_TRUE(scan->status());
    EXPECT_EQ(rows, 1500);
    // An empty value is stored as an empty text, not as a null.
    QString nulls;
    ASSERT_TRUE(db->QueryValue({QStringLiteral("SELECT count(*) FROM Eventi WHERE NumUte IS NULL")},
                               &nulls));
    EXPECT_EQ(nulls, QStringLiteral("0"));
    // On a read-only connection a DELETE fails with a code other than Ok.
    EXPECT_NE(db->Execute({QStringLiteral("DELETE FROM Eventi")}).code(), Code::Ok);

    // An interrupt that always answers true ends the next scan at once; the empty loop only drains
    // it, and its status must be Cancelled. An empty function then clears the interrupt.
    db->setInterrupt([] { return true; });
    auto stopped = PreparedStatement::prepare(*db, {QStringLiteral("SELECT * FROM Eventi")}, &s);
    ASSERT_TRUE(stopped);
    while (stopped->next()) {
    }
    EXPECT_EQ(stopped->status().code(), Code::Cancelled);
    db->setInterrupt({});
    db.reset();
    EXPECT_EQ(dir.readFile(u"\\Archivi\\Eventi_05-12-2026.kvr"), before);
}

// Checks the statement's shape only: its prefix, its fixed length, and that another passphrase
// gives a different statement.
TEST(DbKeyTest, TheShellStatementCarriesTheRawKey) {
    const QString statement = DbKey::forPassphrase(DbKey::defaultPassphrase()).shellStatement();
    EXPECT_TRUE(statement.startsWith(QStringLiteral("PRAGMA key = \"x'")));
    EXPECT_EQ(statement.size(), QStringLiteral("PRAGMA key = \"x'").size() + 64 + 3);
    EXPECT_NE(statement, DbKey::forPassphrase(QStringLiteral("other")).shellStatement());
}

}  // namespace
}  // namespace kvr
