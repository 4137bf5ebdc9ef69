/*
 * Implements Database over SQLCipher connections, and Recordset as an in-memory copy of one
 * single-table query. OpenDatabase opens a file; when a read-only open fails on a file with a
 * journal beside it, it falls back to recoverAndOpen, which rolls the journal back in place or on
 * a copy in a temporary folder. OpenRecordset rewrites the query to select the rowid first, and
 * load reads every row into one UTF-8 arena indexed by cells. Dynaset changes run INSERT, UPDATE
 * or DELETE by rowid through Execute and then patch the rows in memory. FindFirst uses hash
 * indexes per column list, which are built on first use and dropped when rows change.
 */
#include "db/database.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kvr {

namespace {

// Wraps one prepared statement; finalised when it goes out of scope.
class Statement {
  public:
    // A failed prepare leaves stmt_ null, which sqlite3_finalize accepts, so the destructor needs
    // no check; callers must test prepareResult() before stepping.
    Statement(sqlite3* db, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        rc_ = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepareResult() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

    // Binds each value as text from placeholder `first` onwards (SQLite numbers placeholders from
    // 1). SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `v` is destroyed
    // at the end of each iteration. Binding stops at the first failing value and returns its code.
    int bind(const QStringList& params, int first = 1) {
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray v = params[i].toUtf8();
            const int rc =
                sqlite3_bind_text(stmt_, first + i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }

    // A NULL column gives a null pointer and reads as an empty QString; the byte count is taken
    // after column_text, so it measures the UTF-8 form just produced.
    QString text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

// Key separator for FindFirst indexes: a character that never occurs in stored texts.
constexpr QChar kUnitSeparator(0x1F);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Database

std::unique_ptr<Database> Database::OpenDatabase(const QString& path, const DbKey& key,
                                                 Status* status, OpenMode mode) {
    auto db = open(path, key, status, mode);
    // Only a failed read-only open of an existing file is worth recovering; a success, a
    // read-write request or a missing file returns as it is, with its status.
    if (db || mode != OpenMode::ReadOnly || status->code() == Code::NotFound) return db;
    // A journal beside the file: a transaction its writer never ended.
    if (!QFileInfo::exists(path + QStringLiteral("-journal"))) return db;
    // The recovery's status replaces the first failure only when recovery succeeds; otherwise the
    // caller sees the failure of the original read-only open.
    Status recovered;
    db = recoverAndOpen(path, key, &recovered);
    if (db) *status = recovered;
    return db;
}

std::unique_ptr<Database> Database::recoverAndOpen(const QString& path, const DbKey& key,
                                                   Status* status) {
    // In place: the first read of a read-write connection rolls the journal back (open()
    // reads the first page), unless another program holds the file for writing.
    if (open(path, key, status, OpenMode::ReadWrite)) {
        // The read-write connection in the condition is a temporary and is closed before this
        // line, after its open has rolled the journal back; the file is then reopened read-only,
        // as asked.
        auto db = open(path, key, status, OpenMode::ReadOnly);
        if (db) db->recovered_ = true;
        return db;
    }
    // A folder that cannot be written: the file and its journal are copied, and the copy is
    // recovered and read. The file itself stays as it is.
    auto folder = std::make_unique<QTemporaryDir>();
    // From here on, a null return leaves *status as the failed read-write open set it.
    if (!folder->isValid()) return nullptr;
    const QString copy = folder->filePath(QFileInfo(path).fileName());
    if (!QFile::copy(path, copy) ||
        !QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal")))
        return nullptr;
    // The copies keep the originals' permissions, which may forbid writing.
    for (const QString& f : {copy, copy + QStringLiteral("-journal")})
        QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The copy is opened read-write even though the caller asked for read-only, because that is
    // what rolls its journal back; writes reach only the copy.
    auto db = open(copy, key, status, OpenMode::ReadWrite);
    if (!db) return nullptr;
    // path_ names the original, so failures and path() point at the file the caller gave, not at
    // the temporary copy.
    db->path_ = path;
    db->recovered_ = true;
    // The connection owns the temporary folder; Close removes it only after the connection to the
    // copy has been closed.
    db->copyFolder_ = std::move(folder);
    return db;
}

std::unique_ptr<Database> Database::open(const QString& path, const DbKey& key, Status* status,
                                         OpenMode mode) {
    *status = Status::ok();
    // A missing path, or one that is not a regular file, gives NotFound before SQLite is asked, so
    // callers can tell it apart from a damaged file.
    if (!QFileInfo(path).isFile()) {
        *status = Status::fileFailure(Code::NotFound, path);
        return nullptr;
    }
    sqlite3* db = nullptr;
    // One connection is used by one thread at a time: the engine's own locking is not needed.
    const int access = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, access | SQLITE_OPEN_NOMUTEX, nullptr);
    // The Database is made even when sqlite3_open_v2 fails, so that failure() can read the
    // handle's message and the destructor closes whatever handle was returned.
    std::unique_ptr<Database> result(new Database(db, path));
    if (rc != SQLITE_OK) {
        *status = result->failure(rc, QStringLiteral("open"));
        return nullptr;
    }
    const QByteArray& literal = key.rawKeyLiteral();
    rc = sqlite3_key(db, literal.constData(), int(literal.size()));
    if (rc == SQLITE_OK) {
        // The key is only checked when the first page is read: a wrong key and a file that is
        // not a database both fail here.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        *status = result->failure(rc, QStringLiteral("open"));
        return nullptr;
    }
    // Another connection (a window reading the same day file) may hold the file briefly.
    sqlite3_busy_timeout(db, 5000);
    return result;
}

Status Database::Create(const QString& path, const DbKey& key, const QStringList& schema) {
    // An existing path is refused, so the schema is never run into a file that already holds data.
    if (QFileInfo::exists(path))
        return Status::fileFailure(Code::File, path, QStringLiteral("exists"));
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<Database> db(new Database(raw, path));
    if (rc != SQLITE_OK) return db->failure(rc, QStringLiteral("create"));
    const QByteArray& literal = key.rawKeyLiteral();
    rc = sqlite3_key(raw, literal.constData(), int(literal.size()));
    if (rc != SQLITE_OK) return db->failure(rc, QStringLiteral("create"));
    // Schema statements run one at a time; a failure returns that statement's status and leaves
    // the partly built file in place.
    for (const QString& statement : schema) {
        if (Status s = db->Execute({statement}); !s) return s;
    }
    return Status::ok();
}

Database::Database(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}

Database::~Database() {
    Close();
}

void Database::Close() {
    // sqlite3_close_v2 defers the close until open statements are finalised instead of failing;
    // db_ is cleared, so a later Close or the destructor does nothing more.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    copyFolder_.reset();
}

// stop_ is stored even without a connection, but the handler is only registered while db_ is open.
// A nonzero answer from the handler makes SQLite abort the running statement with
// SQLITE_INTERRUPT, which failure() turns into Code::Cancelled. `this` is passed as the callback's
// argument, so the object must stay alive while the handler is set.
void Database::setInterrupt(std::function<bool()> stop) {
    stop_ = std::move(stop);
    if (!db_) return;
    if (!stop_) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        return;
    }
    // About a thousand virtual-machine steps: tens of microseconds between checks.
    sqlite3_progress_handler(
        db_, 1000, [](void* self) { return static_cast<Database*>(self)->stop_() ? 1 : 0; }, this);
}

Status Database::failure(int rc, const QString& what) const {
    const QString message =
        db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_READ (266 = 10 +
    // 1<<8) masks to SQLITE_IOERR (10).
    const int primary = rc & 0xFF;
    if (primary == SQLITE_INTERRUPT)
        return Status(Code::Cancelled, QStringLiteral("%1: %2 (%3)").arg(path_, what, message));
    // NOTADB, CORRUPT, FORMAT, SCHEMA and the generic ERROR become Damaged; every other code, such
    // as I/O, busy or permission failures, becomes File.
    const Code code =
        (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT ||
         primary == SQLITE_SCHEMA || primary == SQLITE_ERROR)
            ? Code::Damaged
            : Code::File;
    return Status::fileFailure(code, path_, QStringLiteral("%1 (%2)").arg(what, message));
}

Status Database::Execute(const Query& query) {
    Statement stmt(db_, query.sql);
    if (stmt.prepareResult() != SQLITE_OK) return failure(stmt.prepareResult(), query.sql);
    if (int rc = stmt.bind(query.params); rc != SQLITE_OK) return failure(rc, query.sql);
    int rc;
    // Any rows the statement returns are stepped through and discarded; only the final code
    // decides the result.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE ? Status::ok() : failure(rc, query.sql);
}

Status Database::QueryValue(const Query& query, QString* value) {
    // value is cleared first, so a query with no row, or one that fails, leaves it empty.
    value->clear();
    Statement stmt(db_, query.sql);
    if (stmt.prepareResult() != SQLITE_OK) return failure(stmt.prepareResult(), query.sql);
    if (int rc = stmt.bind(query.params); rc != SQLITE_OK) return failure(rc, query.sql);
    // Only one step is taken, so later rows are ignored; SQLITE_DONE (no row) counts as success
    // with an empty value.
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) *value = stmt.text(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? Status::ok() : failure(rc, query.sql);
}

std::unique_ptr<Recordset> Database::OpenRecordset(const Query& query, RecordsetType type,
                                                   Status* status) {
    // The program's queries all read one table. The row id is selected as well, so that a
    // row of a dynaset can be changed or deleted later.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*SELECT\\s+(.+?)\\s+FROM\\s+(\\w+)(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = shape.match(query.sql);
    if (!m.hasMatch()) {
        *status = Status(Code::Protocol, QStringLiteral("not a single-table query: ") + query.sql);
        return nullptr;
    }
    // For example, "SELECT a, b FROM users WHERE x=? ORDER BY a" becomes "SELECT rowid, a, b FROM
    // users WHERE x=? ORDER BY a", and the parameters keep their positions.
    const QString sql = QStringLiteral("SELECT rowid, %1 FROM %2%3")
                            .arg(m.captured(1), m.captured(2), m.captured(3));
    // The captured table name is kept for the INSERT, UPDATE and DELETE statements; load runs at
    // once, so a set that cannot be read is never returned.
    std::unique_ptr<Recordset> rs(new Recordset(this, m.captured(2), sql, query.params, type));
    *status = rs->load();
    if (!*status) return nullptr;
    return rs;
}

// ---------------------------------------------------------------------------------------------
// Recordset

Recordset::Recordset(Database* db, QString table, QString selectSql, QStringList params,
                     RecordsetType type)
    : db_(db),
      table_(std::move(table)),
      selectSql_(std::move(selectSql)),
      params_(std::move(params)),
      type_(type) {}

Recordset::~Recordset() = default;

// After Close db_ is null, so load and Requery return a failed status; with no rows left, Field
// reads empty unless an edit is pending.
void Recordset::Close() {
    rowids_.clear();
    cells_.clear();
    arena_.clear();
    dropIndexes();
    db_ = nullptr;
}

Status Recordset::load() {
    if (!db_) return Status(Code::File, QStringLiteral("record set closed"));
    Statement stmt(db_->handle(), selectSql_);
    if (stmt.prepareResult() != SQLITE_OK) return db_->failure(stmt.prepareResult(), selectSql_);
    if (int rc = stmt.bind(params_); rc != SQLITE_OK) return db_->failure(rc, selectSql_);

    // Column 0 is the rowid added by OpenRecordset, so the caller's columns run from 1 to width,
    // and columns_ holds them from index 0 without the rowid.
    const int width = sqlite3_column_count(stmt.get()) - 1;
    columns_.clear();
    for (int c = 1; c <= width; ++c)
        columns_ << QString::fromUtf8(sqlite3_column_name(stmt.get(), c));
    rowids_.clear();
    cells_.clear();
    arena_.clear();
    dropIndexes();
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        rowids_.push_back(sqlite3_column_int64(stmt.get(), 0));
        for (int c = 1; c <= width; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c));
            const int length = text ? sqlite3_column_bytes(stmt.get(), c) : 0;
            // Each cell records where its bytes start in the arena and how many there are; a NULL
            // and an empty text both get length 0 and read back as empty.
            cells_.push_back({quint32(arena_.size()), quint32(length)});
            // Reserving double the needed size, with a 4096-byte floor, keeps reallocations of the
            // arena rare during a large load; 10 bytes appended to an empty arena reserve
            // 2*10+4096 = 4116.
            if (arena_.capacity() < arena_.size() + length)
                arena_.reserve(2 * (arena_.size() + length) + 4096);
            arena_.append(text, length);
        }
    }
    // The position and any pending edit are reset before the result is checked, so even a failed
    // load leaves the set at row 0 with nothing pending.
    current_ = 0;
    noMatch_ = false;
    pending_ = Pending::None;
    // A step that ends in anything but DONE, such as an interrupt or an I/O error, discards the
    // rows read so far, so a set is never half loaded.
    if (rc != SQLITE_DONE) {
        rowids_.clear();
        cells_.clear();
        arena_.clear();
        return db_->failure(rc, selectSql_);
    }
    return Status::ok();
}

Status Recordset::Requery() {
    return load();
}

int Recordset::FieldIndex(QStringView name) const {
    // Callers almost always spell the name as the schema does: try that first.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i] == name) return i;
    // -1 when neither pass finds the name; Field, SetField and FindFirst treat that as no such
    // field.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString Recordset::Field(QStringView name) const {
    const int column = FieldIndex(name);
    if (column < 0) return {};
    // While adding or editing, reads come from the row being written, not from the stored rows.
    if (pending_ != Pending::None) return buffer_[std::size_t(column)];
    if (Eof() || current_ < 0) return {};
    return value(current_, column);
}

void Recordset::SetField(QStringView name, const QString& value) {
    const int column = FieldIndex(name);
    // Outside AddNew or Edit, and for an unknown name, the value is dropped without any status.
    if (column >= 0 && pending_ != Pending::None) buffer_[std::size_t(column)] = value;
}

Status Recordset::AddNew() {
    if (type_ != RecordsetType::Dynaset)
        return Status(Code::Protocol, QStringLiteral("record set is read only"));
    pending_ = Pending::Adding;
    // Every column starts empty and Update writes all of them, so a column never set is inserted
    // as an empty text, not as NULL.
    buffer_.assign(std::size_t(columns_.size()), QString());
    return Status::ok();
}

Status Recordset::Edit() {
    if (type_ != RecordsetType::Dynaset)
        return Status(Code::Protocol, QStringLiteral("record set is read only"));
    if (Eof() || current_ < 0) return Status(Code::Protocol, QStringLiteral("no current row"));
    pending_ = Pending::Editing;
    buffer_.clear();
    // The buffer starts as a copy of the current row, so Update, which writes every column, keeps
    // the fields that were not set.
    for (int c = 0; c < columns_.size(); ++c) buffer_.push_back(value(current_, c));
    return Status::ok();
}

void Recordset::CancelUpdate() {
    pending_ = Pending::None;
}

Status Recordset::Update() {
    if (pending_ == Pending::None)
        return Status(Code::Protocol, QStringLiteral("no AddNew or Edit"));
    // Every column is bound in columns_ order, so the placeholders of both statements line up with
    // buffer_.
    QStringList params(buffer_.begin(), buffer_.end());
    QString sql;
    if (pending_ == Pending::Adding) {
        QStringList marks;
        for (int i = 0; i < columns_.size(); ++i) marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table_, columns_.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    } else {
        QStringList sets;
        for (const QString& c : columns_) sets << c + QStringLiteral("=?");
        // The rowid is a number taken from the set itself, so it is formatted into the SQL; every
        // field value stays a bound parameter.
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=%3")
                  .arg(table_, sets.join(QLatin1Char(',')))
                  .arg(rowids_[std::size_t(current_)]);
    }
    if (Status s = db_->Execute({sql, params}); !s) return s;

    if (pending_ == Pending::Adding) {
        // The new row's index is taken before the row is appended: with 5 rows, the new one
        // becomes row 5, the last.
        const int row = RecordCount();
        // last_insert_rowid on this connection gives the rowid SQLite just assigned, so the new
        // row can later be edited or deleted.
        rowids_.push_back(sqlite3_last_insert_rowid(db_->handle()));
        appendCells(buffer_);
        // Keep the FindFirst indexes: the new row is last, so it is the first holder of a
        // combination only when no earlier row holds it.
        for (auto& [fields, index] : indexes_) {
            QString key;
            for (int c : fields) key += value(row, c) + kUnitSeparator;
            if (!index.contains(key)) index.insert(key, row);
        }
    } else {
        // An edit may change any indexed field, so every FindFirst index is dropped and rebuilt on
        // its next use.
        setCells(current_, buffer_);
        dropIndexes();
    }
    pending_ = Pending::None;
    return Status::ok();
}

Status Recordset::Delete() {
    if (type_ != RecordsetType::Dynaset)
        return Status(Code::Protocol, QStringLiteral("record set is read only"));
    if (Eof() || current_ < 0) return Status(Code::Protocol, QStringLiteral("no current row"));
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid=%2")
                            .arg(table_)
                            .arg(rowids_[std::size_t(current_)]);
    if (Status s = db_->Execute({sql}); !s) return s;
    // current_ keeps its value, so the row after the deleted one moves into the current position;
    // deleting the last row leaves the set at Eof.
    rowids_.erase(rowids_.begin() + current_);
    // The row's cells are removed from the row-major vector; its bytes stay in the arena until the
    // next load.
    const auto first = cells_.begin() + std::ptrdiff_t(current_) * columns_.size();
    cells_.erase(first, first + columns_.size());
    dropIndexes();
    return Status::ok();
}

void Recordset::appendCells(const std::vector<QString>& values) {
    for (const QString& v : values) {
        const QByteArray utf8 = v.toUtf8();
        // Values go to the end of the arena as UTF-8, as load stores them, so value() reads new
        // rows the same way.
        cells_.push_back({quint32(arena_.size()), quint32(utf8.size())});
        arena_.append(utf8);
    }
}

void Recordset::setCells(int row, const std::vector<QString>& values) {
    // The old texts stay in the arena unused until the next load; edits are few.
    for (std::size_t c = 0; c < values.size(); ++c) {
        const QByteArray utf8 = values[c].toUtf8();
        // The row's cells are pointed at fresh bytes; row * values.size() finds the row because
        // values holds one entry per column, as buffer_ does.
        cells_[std::size_t(row) * values.size() + c] = {quint32(arena_.size()),
                                                        quint32(utf8.size())};
        arena_.append(utf8);
    }
}

const QHash<QString, int>& Recordset::indexFor(const std::vector<int>& fields) {
    // Indexes are cached per exact column list, order included, so criteria on (a,b) and on (b,a)
    // build two separate indexes.
    auto it = indexes_.find(fields);
    if (it != indexes_.end()) return it->second;
    // Walk backwards so that the first row holding each combination is the one kept.
    QHash<QString, int> index;
    index.reserve(RecordCount());
    for (int row = RecordCount() - 1; row >= 0; --row) {
        QString key;
        // A separator after each value keeps keys distinct: ("ab","c") and ("a","bc") give
        // different keys.
        for (int c : fields) key += value(row, c) + kUnitSeparator;
        // insert replaces an existing key, so when rows 7 and 2 hold one combination, row 7 is
        // stored first and row 2 then replaces it.
        index.insert(key, row);
    }
    // emplace returns the stored entry; the returned reference stays valid until dropIndexes
    // clears the map.
    return indexes_.emplace(fields, std::move(index)).first->second;
}

bool Recordset::FindFirst(const Criteria& criteria) {
    // With no criteria, both the column list and the key are empty; every row then has the empty
    // key, so a non-empty set moves to row 0 and an empty one reports no match.
    std::vector<int> fields;
    QString key;
    for (const auto& [name, wanted] : criteria) {
        const int column = FieldIndex(name);
        // A criterion on an unknown field matches nothing and leaves the current row where it was.
        if (column < 0) {
            noMatch_ = true;
            return false;
        }
        fields.push_back(column);
    }
    // The key lists the values in the order of the criteria; the index is built per order.
    for (const auto& criterion : criteria) key += criterion.second + kUnitSeparator;
    const QHash<QString, int>& index = indexFor(fields);
    const auto found = index.constFind(key);
    // On a match, current_ moves to the first row in set order; on no match, it is left unchanged.
    noMatch_ = found == index.constEnd();
    if (!noMatch_) current_ = *found;
    return !noMatch_;
}

}  // namespace kvr
