/*
 * Reads one day's event file, opening it read-only anew on each call, to get its rows past a row
 * id, its last row id, or the row id of a given event. A missing day file counts as an empty one,
 * not an error. Registry names are kept in a UserDirectory and read again only when the registry
 * file's modification time or size differs from the last successful read.
 */
#include "mqtt/publishsource.h"

#include <QFileInfo>

#include "db/database.h"
#include "db/preparedstatement.h"

namespace kvr {

namespace {

// A day file opened for reading; null with `status` Ok when there is no such file.
std::unique_ptr<Database> openDay(const QString& path, const DbKey& key, Status* status) {
    auto db = Database::OpenDatabase(path, key, status, OpenMode::ReadOnly);
    // A missing file becomes a null database with an Ok status, which callers take as no rows or
    // row id 0.
    if (!db && status->code() == Code::NotFound) *status = Status::ok();
    return db;
}

}  // namespace

QString DayFileReader::path(const QDate& day) const {
    return paths_.path(dayFilePath(dayKey(day.day(), day.month(), day.year())));
}

Status DayFileReader::rowsAfter(const QDate& day, qint64 after, int limit,
                                std::vector<DayFileRow>* rows) {
    rows->clear();
    Status s;
    auto db = openDay(path(day), key_, &s);
    if (!db) return s;
    // The values are bound as text, so the casts make the comparison and the limit numeric.
    auto query = PreparedStatement::prepare(
        *db,
        {QStringLiteral("SELECT rowid, NumUte, Data, Ora, AbUte, Canale, AbCh, DataOrd FROM Eventi "
                        "WHERE rowid > CAST(? AS INTEGER) ORDER BY rowid LIMIT CAST(? AS INTEGER)"),
         {QString::number(after), QString::number(limit)}},
        &s);
    if (!query) return s;
    const auto text = [&](int column) { return QString::fromUtf8(query->text(column)); };
    while (query->next()) {
        rows->push_back({text(0).toLongLong(),
                         {text(1), text(2), text(3), text(4), text(5), text(6), text(7)}});
    }
    return query->status();
}

Status DayFileReader::lastRowId(const QDate& day, qint64* rowId) {
    *rowId = 0;
    Status s;
    auto db = openDay(path(day), key_, &s);
    if (!db) return s;
    QString value;
    // The value is converted with toLongLong, so one that is not a number gives 0.
    s = db->QueryValue({QStringLiteral("SELECT max(rowid) FROM Eventi")}, &value);
    *rowId = value.toLongLong();
    return s;
}

Status DayFileReader::rowIdOf(const QDate& day, const EventRow& row, qint64* rowId) {
    *rowId = 0;
    Status s;
    auto db = openDay(path(day), key_, &s);
    if (!db) return s;
    QString value;
    // DataOrd is not compared, and min picks the first of several rows holding the same event.
    s = db->QueryValue({QStringLiteral("SELECT min(rowid) FROM Eventi WHERE NumUte = ? AND "
                                       "Data = ? AND Ora = ? AND AbUte = ? AND Canale = ? AND "
                                       "AbCh = ?"),
                        {row.NumUte, row.Data, row.Ora, row.AbUte, row.Canale, row.AbCh}},
                       &value);
    *rowId = value.toLongLong();
    return s;
}

RegistryNames::RegistryNames(const AppPaths& paths, const DbKey& key)
    : file_(paths.path(kAnagrafico)), directory_(paths, key) {}

void RegistryNames::refresh() {
    const QFileInfo info(file_);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    // At the start size_ is -1 and modified_ is null, so an existing file is always read once,
    // while a missing one is not read.
    if (modified == modified_ && size == size_) return;
    // Read once more at the next event when this read fails: the registry may be being saved.
    const Status read = directory_.open();
    directory_.close();
    // The stamp is kept only after a successful read, so a failed read is tried again at the next
    // refresh.
    if (read) {
        modified_ = modified;
        size_ = size;
    }
}

std::pair<QByteArray, QByteArray> RegistryNames::of(const QString& numUte) const {
    const UserDirectory::Names* names = directory_.names(numUte.toUtf8());
    return names ? std::pair(names->cognome, names->nome) : std::pair<QByteArray, QByteArray>();
}

}  // namespace kvr
