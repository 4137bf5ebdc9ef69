#pragma once
// The database engine of the program: encrypted SQLite (SQLCipher) files reached through a
// small record-set interface. A record set holds the rows of one query over one table, in the
// query's order, and is navigated, searched and (for a dynaset) changed row by row.
//
// SQL text is always written by the program itself; every value that comes from outside (a
// user number, a date typed by the user, a line from the unit) is bound as a parameter.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/status.h"
#include "db/dbkey.h"

struct sqlite3;
class QTemporaryDir;

namespace kvr {

class Recordset;

// SQL written by the program, with "?" placeholders, and the values bound to them in order.
struct Query {
    QString sql;
    QStringList params = {};
};

enum class RecordsetType {
    Dynaset = 2,   // rows can be added, edited and deleted
    Snapshot = 4,  // read only
};

// A search criterion: every field must equal its value (compared as text, exactly).
using Criteria = std::vector<std::pair<QString, QString>>;

enum class OpenMode {
    ReadWrite,
    // Nothing written through this connection can reach the file. A file whose last writer
    // stopped mid-transaction (a killed program, a power cut) still holds that transaction's
    // journal beside it, which must be rolled back before the file reads as last committed; a
    // read-only connection cannot do that, so the file is first recovered by one read-write
    // open (the engine rolls a journal back only when no other program is writing the file),
    // or, where the folder cannot be written, a copy of the file and its journal is recovered
    // in a temporary folder and read instead. Such a file is sound, never called damaged.
    ReadOnly,
};

class Database {
  public:
    // Opens an existing file with the key. A missing file gives NotFound; a file that is not
    // a database, is damaged or was made with another key gives Damaged. The file is never
    // changed, overwritten or deleted by a failed open.
    static std::unique_ptr<Database> OpenDatabase(const QString& path, const DbKey& key,
                                                  Status* status,
                                                  OpenMode mode = OpenMode::ReadWrite);

    // Creates a new database file with the key and runs the schema statements in it.
    static Status Create(const QString& path, const DbKey& key, const QStringList& schema);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens a record set on "SELECT <columns> FROM <table> [WHERE ...] [ORDER BY ...]".
    std::unique_ptr<Recordset> OpenRecordset(const Query& query, RecordsetType type,
                                             Status* status);

    // Runs a statement written by the program (schema, pragmas, transactions).
    Status Execute(const Query& query);
    Status BeginTrans() { return Execute({QStringLiteral("BEGIN")}); }
    Status CommitTrans() { return Execute({QStringLiteral("COMMIT")}); }
    Status Rollback() { return Execute({QStringLiteral("ROLLBACK")}); }

    // The first column of the first row of a query, or an empty text when it has no row.
    Status QueryValue(const Query& query, QString* value);

    // While `stop` answers true, every statement of this connection stops within a few
    // thousand steps of the engine and fails with Code::Cancelled; an empty function removes
    // the check. Lets a long scan end promptly when the user cancels it.
    void setInterrupt(std::function<bool()> stop);

    void Close();
    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    // A Damaged (or Io) status naming this file, with the engine's own description.
    Status failure(int rc, const QString& what) const;

    // Whether the file had a transaction's journal rolled back when it was opened for reading.
    bool recovered() const { return recovered_; }

  private:
    Database(sqlite3* db, QString path);
    static std::unique_ptr<Database> open(const QString& path, const DbKey& key, Status* status,
                                          OpenMode mode);
    static std::unique_ptr<Database> recoverAndOpen(const QString& path, const DbKey& key,
                                                    Status* status);
    sqlite3* db_;
    QString path_;
    std::function<bool()> stop_;
    bool recovered_ = false;
    // The folder of a recovered copy, removed with the connection.
    std::unique_ptr<QTemporaryDir> copyFolder_;
};

class Recordset {
  public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Navigation. A new or re-queried record set stands on its first row.
    bool Eof() const { return current_ >= RecordCount(); }
    bool Bof() const { return current_ < 0 || RecordCount() == 0; }
    void MoveFirst() { current_ = 0; }
    void MoveLast() { current_ = RecordCount() - 1; }
    void MoveNext() {
        if (current_ < RecordCount()) ++current_;
    }
    void MovePrevious() {
        if (current_ >= 0) --current_;
    }
    int RecordCount() const { return int(rowids_.size()); }
    // Zero-based index of the current row; -1 when there is none.
    int AbsolutePosition() const { return Eof() || current_ < 0 ? -1 : current_; }
    void setAbsolutePosition(int row) { current_ = row; }

    // Moves to the first row (in record-set order) that meets the criteria; NoMatch() tells
    // when there is none, and the current row then stays where it was.
    bool FindFirst(const Criteria& criteria);
    bool NoMatch() const { return noMatch_; }

    // Fields of the current row (while adding or editing: of the row being written). An
    // unknown field name is a programming error and reads as an empty text.
    QString Field(QStringView name) const;
    void SetField(QStringView name, const QString& value);
    const QStringList& FieldNames() const { return columns_; }
    int FieldIndex(QStringView name) const;

    // Direct read access by position, for grids and reports.
    QString value(int row, int column) const {
        const Cell& c =
            cells_[std::size_t(row) * std::size_t(columns_.size()) + std::size_t(column)];
        return QString::fromUtf8(arena_.constData() + c.offset, c.length);
    }

    // Changes (dynasets only). AddNew or Edit starts a row, SetField fills it, Update writes
    // it. A new row is appended at the end of the record set; the current row does not move.
    Status AddNew();
    Status Edit();
    Status Update();
    void CancelUpdate();
    Status Delete();  // deletes the current row; the next row becomes current

    // Runs the query again and stands on the first row.
    Status Requery();
    void Close();

  private:
    friend class Database;
    Recordset(Database* db, QString table, QString selectSql, QStringList params,
              RecordsetType type);
    Status load();
    const QHash<QString, int>& indexFor(const std::vector<int>& columns);
    void dropIndexes() { indexes_.clear(); }

    Database* db_;
    QString table_;
    QString selectSql_;  // the caller's query with the row id as first column
    QStringList params_;
    RecordsetType type_;

    QStringList columns_;
    // The rows as they were read: the texts stay UTF-8 in one arena and become QStrings only
    // when read, which keeps loading a large set cheap.
    struct Cell {
        quint32 offset;
        quint32 length;
    };
    std::vector<qint64> rowids_;
    std::vector<Cell> cells_;  // row-major, columns_.size() cells per row
    QByteArray arena_;
    void appendCells(const std::vector<QString>& values);
    void setCells(int row, const std::vector<QString>& values);
    int current_ = 0;
    bool noMatch_ = false;

    enum class Pending { None, Adding, Editing };
    Pending pending_ = Pending::None;
    std::vector<QString> buffer_;

    // FindFirst indexes: for a set of columns, the first row holding each combination.
    std::map<std::vector<int>, QHash<QString, int>> indexes_;
};

}  // namespace kvr
