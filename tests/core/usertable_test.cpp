// Table Utenti as every reader of it sees it: the users in each order the program lists them
// in, every column in its own field, and the rebuild that replaces the table.

#include <gtest/gtest.h>

#include "db/schema.h"
#include "db/usertable.h"
#include "support/support.h"

static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kvr {
namespace {

DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

// A row as one text, every field in the table's order: "0002| |X| | | |bianchi|Anna|n1".
QString text(const UserRow& u) {
    QStringList fields;
    for (const UserField f : kUserFields) fields << u[f];
    return fields.join(u'|');
}

QStringList texts(const std::vector<UserRow>& rows) {
    QStringList list;
    for (const UserRow& u : rows) list << text(u);
    return list;
}

// A registry stored out of number order, with what the orders could get wrong: a number stored
// twice, surnames and names that differ only in case, users without a surname or a name.
class UserTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString path = dir.path(kAnagrafico);
        ASSERT_TRUE(createFromSchema(path, Template::Registry, testKey()));
        Status s;
        db = Database::OpenDatabase(path, testKey(), &s);
        ASSERT_TRUE(db) << s.detail().toStdString();
        for (const char* row : kStored) {
            const QStringList f = QString::fromUtf8(row).split(u'|');
            ASSERT_TRUE(
                db->Execute({QStringLiteral("INSERT INTO Utenti VALUES (?,?,?,?,?,?,?,?,?)"), f}));
        }
    }
    static constexpr const char* kStored[] = {
        "0004| | | | |X|Bianchi|Carlo|",
        "0002| |X| | | |bianchi|Anna|n1",
        "0001|X|X|X|X|X|Rossi||",
        "0003| | |X| | ||anna|",
        "0002|X| | | | |Zeta|Zed|second row of 0002",
    };

    test::TempProgramDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(UserTableTest, EachOrderListsItsUsersWithEveryField) {
    const struct {
        const char* what;
        UserOrder order;
        QStringList rows;
    } cases[] = {
        {"by number: a number's rows in the order stored",
         UserOrder::Number,
         {"0001|X|X|X|X|X|Rossi||", "0002| |X| | | |bianchi|Anna|n1",
          "0002|X| | | | |Zeta|Zed|second row of 0002", "0003| | |X| | ||anna|",
          "0004| | | | |X|Bianchi|Carlo|"}},
        {"by surname: case not minded, then by number; no user without one",
         UserOrder::Surname,
         {"0002| |X| | | |bianchi|Anna|n1", "0004| | | | |X|Bianchi|Carlo|",
          "0001|X|X|X|X|X|Rossi||", "0002|X| | | | |Zeta|Zed|second row of 0002"}},
        {"by first name: case not minded, then by number; no user without one",
         UserOrder::Name,
         {"0002| |X| | | |bianchi|Anna|n1", "0003| | |X| | ||anna|",
          "0004| | | | |X|Bianchi|Carlo|", "0002|X| | | | |Zeta|Zed|second row of 0002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Status s;
        EXPECT_EQ(texts(readUsers(*db, c.order, &s)), c.rows);
        EXPECT_TRUE(s) << s.detail().toStdString();
        // A window's record set of the same order holds the same rows.
        auto rs = db->OpenRecordset(usersQuery(c.order), RecordsetType::Dynaset, &s);
        ASSERT_TRUE(rs) << s.detail().toStdString();
        QStringList rows;
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList fields;
            for (const UserField f : kUserFields) fields << rs->Field(userFieldName(f));
            rows << fields.join(u'|');
        }
        EXPECT_EQ(rows, c.rows);
        // In every order the row of 0002 stored first is the one a look-up of the number finds.
        ASSERT_TRUE(rs->FindFirst(userNumber(QStringLiteral("0002"))));
        EXPECT_EQ(rs->Field(u"Note"), "n1");
    }
}

TEST_F(UserTableTest, OnlyTheFieldsAskedForAreRead) {
    Status s;
    EXPECT_EQ(texts(readUsers(*db, UserOrder::Name, &s, {UserField::Nome, UserField::NumUte})),
              QStringList({"0002|||||||Anna|", "0003|||||||anna|", "0004|||||||Carlo|",
                           "0002|||||||Zed|"}));
    EXPECT_TRUE(s) << s.detail().toStdString();
}

TEST_F(UserTableTest, ATableThatCannotBeReadGivesNoRowsAndSaysWhy) {
    ASSERT_TRUE(db->Execute({QStringLiteral("DROP TABLE Utenti")}));
    Status s;
    EXPECT_TRUE(readUsers(*db, UserOrder::Number, &s).empty());
    EXPECT_FALSE(s);
    EXPECT_EQ(s.file(), dir.path(kAnagrafico));
}

TEST_F(UserTableTest, TheRebuildStoresTheRowsInNumberOrderAndAFailureKeepsTheTable) {
    const auto row = [](const char* t) {
        const QStringList f = QString::fromUtf8(t).split(u'|');
        UserRow u;
        for (int i = 0; i < f.size(); ++i) u[kUserFields[i]] = f[i];
        return u;
    };
    const std::vector<UserRow> rebuilt = {row("0009| |X|X| | |O'Neil|Zoë \"Z\"|a, b"),
                                          row("0005|X| | | |X|||")};
    ASSERT_TRUE(replaceUsers(*db, rebuilt));
    QString stored;
    ASSERT_TRUE(db->QueryValue(
        {QStringLiteral("SELECT group_concat(NumUte, ',') FROM (SELECT NumUte FROM Utenti "
                        "ORDER BY rowid)")},
        &stored));
    EXPECT_EQ(stored, "0005,0009");
    Status s;
    EXPECT_EQ(texts(readUsers(*db, UserOrder::Number, &s)),
              QStringList({"0005|X| | | |X|||", "0009| |X|X| | |O'Neil|Zoë \"Z\"|a, b"}));

    // The table is emptied and filled in one step: a failure on the way leaves it whole.
    ASSERT_TRUE(
        db->Execute({QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Utenti "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")}));
    s = replaceUsers(*db, {row("0001| | | | | |||")});
    EXPECT_FALSE(s);
    EXPECT_TRUE(s.detail().contains(u"refused")) << s.detail().toStdString();
    EXPECT_EQ(texts(readUsers(*db, UserOrder::Number, &s)),
              QStringList({"0005|X| | | |X|||", "0009| |X|X| | |O'Neil|Zoë \"Z\"|a, b"}));
}

}  // namespace
}  // namespace kvr
