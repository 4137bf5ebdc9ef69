/*
 * Holds the program's SQL over the registry tables. The field enum indexes a row's QString members
 * through a table of member pointers, so names, statements, reads and writes all follow
 * kUserFields. usersQuery writes the SELECT for an order, and readUsers steps it straight into
 * UserRow values. replaceUsers wraps writeRows in a transaction: the rows fill Utentitmp first and
 * are then copied into Utenti sorted by number.
 */
#include "db/usertable.h"

#include <QStringList>
#include <iterator>

#include "db/preparedstatement.h"

namespace kvr {

namespace {

// The members of a row, in the table's order.
constexpr QString UserRow::*kMembers[] = {&UserRow::NumUte,  &UserRow::UteAb, &UserRow::ChA,
                                          &UserRow::ChB,     &UserRow::ChC,   &UserRow::ChD,
                                          &UserRow::Cognome, &UserRow::Nome,  &UserRow::Note};
// operator[] indexes this table by the enum's value, so members must follow kUserFields' order.
// The assert checks only the count.
static_assert(std::size(kMembers) == std::size(kUserFields));

// Only these two columns get COLLATE NOCASE in userTableStatement.
bool sortsWithoutCase(UserField field) {
    return field == UserField::Cognome || field == UserField::Nome;
}

// "NumUte, UteAb, ..., Note".
const QString& columnList() {
    // Built on first use. C++ makes the initialization of a function-local static thread-safe.
    static const QString list = [] {
        QStringList names;
        for (const UserField f : kUserFields) names << userFieldName(f);
        return names.join(u", ");
    }();
    return list;
}

Status writeRows(Database& db, const std::vector<UserRow>& rows) {
    // The scratch table is emptied first, so rows left from an earlier rebuild are not copied into
    // Utenti.
    if (Status s = db.Execute({QStringLiteral("DELETE FROM Utentitmp")}); !s) return s;
    const QString insert =
        QStringLiteral("INSERT INTO Utentitmp (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(columnList());
    for (const UserRow& r : rows) {
        Query q{insert};
        // Values follow kUserFields, the same order as columnList() and the nine placeholders.
        for (const UserField f : kUserFields) q.params << r[f];
        // One Execute per row. The first failure returns at once, and replaceUsers rolls back.
        if (Status s = db.Execute(q); !s) return s;
    }
    if (Status s = db.Execute({QStringLiteral("DELETE FROM Utenti")}); !s) return s;
    // arg() fills both %1 markers. Copying in NumUte order makes the rowids of Utenti follow the
    // numbers.
    return db.Execute(
        {QStringLiteral("INSERT INTO Utenti (%1) SELECT %1 FROM Utentitmp ORDER BY NumUte")
             .arg(columnList())});
}

}  // namespace

QString userFieldName(UserField field) {
    switch (field) {
        case UserField::NumUte:
            return QStringLiteral("NumUte");
        case UserField::UteAb:
            return QStringLiteral("UteAb");
        case UserField::ChA:
            return QStringLiteral("ChA");
        case UserField::ChB:
            return QStringLiteral("ChB");
        case UserField::ChC:
            return QStringLiteral("ChC");
        case UserField::ChD:
            return QStringLiteral("ChD");
        case UserField::Cognome:
            return QStringLiteral("Cognome");
        case UserField::Nome:
            return QStringLiteral("Nome");
        case UserField::Note:
            return QStringLiteral("Note");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

QString& UserRow::operator[](UserField field) {
    // For example, UserField::Cognome is 6, which selects &UserRow::Cognome.
    return this->*kMembers[int(field)];
}

const QString& UserRow::operator[](UserField field) const {
    return this->*kMembers[int(field)];
}

Query usersQuery(UserOrder order, std::initializer_list<UserField> fields) {
    QString columns = columnList();
    // An empty list keeps every column, in table order.
    if (fields.size() > 0) {
        QStringList names;
        for (const UserField f : fields) names << userFieldName(f);
        columns = names.join(u", ");
    }
    // The row id last: rows of one number come in the order they were stored, so the first row
    // of a number is the same for every reader.
    QString where, by;
    switch (order) {
        case UserOrder::Number:
            by = QStringLiteral("NumUte, rowid");
            break;
        case UserOrder::Surname:
            where = QStringLiteral(" WHERE Cognome<>''");
            by = QStringLiteral("Cognome, NumUte, rowid");
            break;
        case UserOrder::Name:
            where = QStringLiteral(" WHERE Nome<>''");
            by = QStringLiteral("Nome, NumUte, rowid");
            break;
    }
    // For example, Surname with no fields gives SELECT NumUte, …, Note FROM Utenti WHERE
    // Cognome<>'' ORDER BY Cognome, NumUte, rowid.
    return {QStringLiteral("SELECT %1 FROM Utenti%2 ORDER BY %3").arg(columns, where, by)};
}

std::vector<UserRow> readUsers(Database& db, UserOrder order, Status* status,
                               std::initializer_list<UserField> fields) {
    // read lists the fields in the SELECT's column order, so column c of each row belongs to
    // read[c].
    const std::vector<UserField> read =
        fields.size() > 0 ? std::vector<UserField>(fields)
                          : std::vector<UserField>(std::begin(kUserFields), std::end(kUserFields));
    std::vector<UserRow> rows;
    // Each value is read once, straight into its row.
    auto statement = PreparedStatement::prepare(db, usersQuery(order, fields), status);
    // prepare() has already set *status.
    if (!statement) return rows;
    while (statement->next()) {
        UserRow& row = rows.emplace_back();
        for (std::size_t c = 0; c < read.size(); ++c)
            row[read[c]] = QString::fromUtf8(statement->text(int(c)));
    }
    *status = statement->status();
    // A step failure part way through drops the rows read so far, so a caller never sees a partial
    // list.
    if (!*status) rows.clear();
    return rows;
}

Criteria userNumber(const QString& numUte) {
    return {{userFieldName(UserField::NumUte), numUte}};
}

QString userTableStatement(QStringView table) {
    // Names sort without regard to case, as the user expects in the name lists.
    QStringList columns;
    for (const UserField f : kUserFields)
        columns << userFieldName(f) + QStringLiteral(" TEXT") +
                       (sortsWithoutCase(f) ? QStringLiteral(" COLLATE NOCASE") : QString());
    // For example, Utenti gives CREATE TABLE Utenti (NumUte TEXT, …, Cognome TEXT COLLATE NOCASE,
    // Nome TEXT COLLATE NOCASE, Note TEXT).
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(u", "));
}

Status replaceUsers(Database& db, const std::vector<UserRow>& rows) {
    if (Status s = db.BeginTrans(); !s) return s;
    // A rollback that fails commits nothing either: the first failure is the one to tell.
    if (Status s = writeRows(db, rows); !s) {
        (void)db.Rollback();
        return s;
    }
    // A commit that fails is also rolled back, so Utenti keeps its old rows.
    if (Status s = db.CommitTrans(); !s) {
        (void)db.Rollback();
        return s;
    }
    return Status::ok();
}

}  // namespace kvr
