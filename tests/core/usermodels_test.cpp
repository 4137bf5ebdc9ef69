#include <gtest/gtest.h>

#include "db/schema.h"
#include "db/usertable.h"
#include "registry/usermodels.h"
#include "support/support.h"

namespace kvr {
namespace {

using Col = UserGridModel::Colonna;

// A registry of three users, the grid's record set on it, and what the grid reported.
class UserModelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(createFromTemplate(dir.paths(), Template::Registry, kAnagrafico, key));
        Status s;
        db = Database::OpenDatabase(dir.path(kAnagrafico), key, &s);
        ASSERT_TRUE(db) << s.detail().toStdString();
        for (const auto& [num, cognome] :
             {std::pair{"0001", "Rossi"}, std::pair{"0002", "Bianchi"}, std::pair{"0003", ""}}) {
            ASSERT_TRUE(db->Execute({QStringLiteral("INSERT INTO Utenti (NumUte, Cognome, Nome, "
                                                    "Note) VALUES (?, ?, '', '')"),
                                     {QString::fromLatin1(num), QString::fromLatin1(cognome)}}));
        }
        QObject::connect(&grid, &UserGridModel::cellWritten,
                         [this](const QString& field) { reports << "written " + field; });
        QObject::connect(&grid, &UserGridModel::writeFailed,
                         [this](const Status&) { reports << QStringLiteral("failed"); });
    }
    // Field `field` of user 0001 as the file holds it.
    QString stored(QStringView field) {
        QString value;
        EXPECT_TRUE(db->QueryValue(
            {QStringLiteral("SELECT %1 FROM Utenti WHERE NumUte='0001'").arg(field.toString())},
            &value));
        return value;
    }

    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    test::TempProgramDir dir;
    std::unique_ptr<Database> db;
    UserGridModel grid;
    QStringList reports;
};

struct EditCase {
    const char* name;
    int column;
    const char* typed;
    RecordsetType type;
    bool accepted;
    const char* field;   // the field of the column
    const char* stored;  // what the file holds afterwards
    const char* report;  // what the grid reported; empty for nothing
};

const EditCase kEdits[] = {
    {"surname", Col::Cognome, "D'Angelo", RecordsetType::Dynaset, true, "Cognome", "D'Angelo",
     "written Cognome"},
    {"note", Col::Note, "badge \"12\"", RecordsetType::Dynaset, true, "Note", "badge \"12\"",
     "written Note"},
    {"the same text writes nothing", Col::Cognome, "Rossi", RecordsetType::Dynaset, true, "Cognome",
     "Rossi", ""},
    {"the number is not typed into", Col::NumUte, "0009", RecordsetType::Dynaset, false, "NumUte",
     "0001", ""},
    {"a right is not typed into", Col::ChA, "X", RecordsetType::Dynaset, false, "ChA", "", ""},
    {"a write the set refuses", Col::Cognome, "Verdi", RecordsetType::Snapshot, false, "Cognome",
     "Rossi", "failed"},
};

// A typed cell reaches the file at once, only in the columns the operator types into; a write
// that fails is reported and the cell keeps its text.
TEST_F(UserModelsTest, TypedCellsAreWrittenThroughOrReported) {
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.name);
        reports.clear();
        ASSERT_TRUE(
            db->Execute({QStringLiteral("UPDATE Utenti SET Cognome='Rossi', ChA='' "
                                        "WHERE NumUte='0001'")}));
        Status s;
        auto rs = db->OpenRecordset(usersQuery(UserOrder::Number), c.type, &s);
        ASSERT_TRUE(rs);
        grid.setRecordset(rs.get());
        const QModelIndex cell = grid.index(0, c.column);
        const QString before = cell.data().toString();

        EXPECT_EQ(grid.setData(cell, QString::fromUtf8(c.typed), Qt::EditRole), c.accepted);
        EXPECT_EQ(stored(QString::fromLatin1(c.field)), QString::fromUtf8(c.stored));
        EXPECT_EQ(cell.data().toString(), c.accepted ? QString::fromUtf8(c.typed) : before);
        EXPECT_EQ(reports.join(u','), QString::fromLatin1(c.report));
        grid.setRecordset(nullptr);
    }
}

// A search box finds a user's entry in its sorted list; a user without that field, or a number
// that is no user, has none.
TEST_F(UserModelsTest, SearchListFindsTheEntryOfAUser) {
    Status s;
    auto rs = db->OpenRecordset(usersQuery(UserOrder::Surname), RecordsetType::Snapshot, &s);
    ASSERT_TRUE(rs);
    SearchListModel list(UserField::Cognome);
    list.setRecordset(rs.get());
    const std::pair<const char*, int> cases[] = {
        {"0002", 0}, {"0001", 1}, {"0003", -1}, {"0'1", -1}};
    for (const auto& [numUte, row] : cases) {
        EXPECT_EQ(list.rowOf(QString::fromLatin1(numUte)), row) << numUte;
        if (row >= 0) {
            EXPECT_EQ(list.index(row).data(Qt::UserRole).toString(), QString::fromLatin1(numUte));
        }
    }
    list.setRecordset(nullptr);
}

}  // namespace
}  // namespace kvr
