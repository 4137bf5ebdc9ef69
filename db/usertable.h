#pragma once
// Table Utenti of the user registry: one row per user, every field text.
//
//   NumUte              the user's number as the unit prints it ("0001")
//   UteAb               "X" the user is disabled, " " enabled
//   ChA, ChB, ChC, ChD  "X" the user may use the channel, " " not
//   Cognome, Nome       surname and first name typed on the PC; they sort without regard to case
//   Note                a note typed on the PC
//
// The program's SQL over the table is written here, once: its columns, the orders the program
// lists users in, and the rebuild that replaces it (a cell typed in the editor is written by the
// editor's record set, db/database.h). Readers above (the editor, the event windows and the
// search, the printed list, the command line) ask for an order, never for SQL. Utentitmp, of the
// same columns, is the scratch table the rebuild fills first.

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <vector>

#include "base/status.h"
#include "db/database.h"

namespace kvr {

// The table's columns, in the table's order.
enum class UserField { NumUte, UteAb, ChA, ChB, ChC, ChD, Cognome, Nome, Note };
inline constexpr UserField kUserFields[] = {UserField::NumUte,  UserField::UteAb, UserField::ChA,
                                            UserField::ChB,     UserField::ChC,   UserField::ChD,
                                            UserField::Cognome, UserField::Nome,  UserField::Note};

// The column's name in the table, e.g. "NumUte".
QString userFieldName(UserField field);

// One row of the table.
struct UserRow {
    QString NumUte, UteAb, ChA, ChB, ChC, ChD, Cognome, Nome, Note;

    QString& operator[](UserField field);
    const QString& operator[](UserField field) const;
};

// The orders users are listed in. Users alike in the order keep the order of their numbers, and
// rows of one number the order they were stored in.
enum class UserOrder {
    Number,   // every user, by number
    Surname,  // the users with a surname, by surname
    Name,     // the users with a first name, by first name
};

// The query of the users in `order`: of every column (for a record set: the editor's dynaset and
// search lists), or of `fields` only, in the order named.
Query usersQuery(UserOrder order, std::initializer_list<UserField> fields = {});

// Every user of `db` in `order`: every field, or only `fields` (the others stay empty). None,
// with the failure in `status`, when the table cannot be read.
std::vector<UserRow> readUsers(Database& db, UserOrder order, Status* status,
                               std::initializer_list<UserField> fields = {});

// The user of a number as a record set's search criterion (Recordset::FindFirst).
Criteria userNumber(const QString& numUte);

// The statement that creates a table of the registry's columns named `table` (Utenti or
// Utentitmp).
QString userTableStatement(QStringView table);

// Replaces every row of Utenti with `rows`, stored in number order, in one transaction: a failure
// leaves Utenti as it was and tells the first thing that failed.
Status replaceUsers(Database& db, const std::vector<UserRow>& rows);

}  // namespace kvr
