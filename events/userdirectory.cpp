#include "events/userdirectory.h"

#include "base/fileops.h"
#include "base/workfiles.h"
#include "db/database.h"

namespace kvr {

namespace {

// One list of the directory: the first column is the user number, the second the text shown.
Status readList(Database& db, const QString& sql, std::vector<UserDirectory::Entry>* list) {
    Status s;
    auto rs = db.OpenRecordset({sql}, RecordsetType::Snapshot, &s);
    if (!rs) return s;
    list->reserve(std::size_t(rs->RecordCount()));
    for (int row = 0; row < rs->RecordCount(); ++row)
        list->push_back({rs->value(row, 1), rs->value(row, 0)});
    return Status::ok();
}

}  // namespace

UserDirectory::UserDirectory(AppPaths paths, DbKey key)
    : paths_(std::move(paths)),
      key_(std::move(key)),
      snapshot_(newWorkFile(paths_, WorkFileKind::SearchUsers)) {}

UserDirectory::~UserDirectory() {
    chiudi();
}

Status UserDirectory::apri() {
    chiudi();
    numeri_.clear();
    cognomi_.clear();
    nomi_.clear();
    names_.clear();
    const Status copied = copyFileAtomic(paths_.path(kAnagrafico), snapshot_);
    if (!copied) return copied.code() == Code::NotFound ? Status::ok() : copied;
    snapshotTaken_ = true;
    const Status s = read();
    if (!s) {
        numeri_.clear();
        cognomi_.clear();
        nomi_.clear();
        names_.clear();
    }
    return s;
}

Status UserDirectory::read() {
    Status s;
    auto db = Database::OpenDatabase(snapshot_, key_, &s, OpenMode::ReadOnly);
    if (!db) return s;
    auto all = db->OpenRecordset(
        {QStringLiteral("SELECT NumUte, Cognome, Nome FROM Utenti ORDER BY NumUte, rowid")},
        RecordsetType::Snapshot, &s);
    if (!all) return s;
    names_.reserve(all->RecordCount());
    for (int row = 0; row < all->RecordCount(); ++row) {
        const QString numUte = all->value(row, 0);
        // The first row of a number gives its names, as a search for the number would.
        const QByteArray key = numUte.toUtf8();
        if (names_.contains(key)) continue;
        numeri_.push_back({numUte, numUte});
        names_.insert(key, {all->value(row, 1).toUtf8(), all->value(row, 2).toUtf8()});
    }
    if (s = readList(*db,
                     QStringLiteral("SELECT NumUte, Cognome FROM Utenti WHERE Cognome<>'' "
                                    "ORDER BY Cognome, NumUte"),
                     &cognomi_);
        !s)
        return s;
    return readList(
        *db, QStringLiteral("SELECT NumUte, Nome FROM Utenti WHERE Nome<>'' ORDER BY Nome, NumUte"),
        &nomi_);
}

void UserDirectory::chiudi() {
    // A snapshot that cannot be deleted is deleted at a later start, once this process has ended.
    if (snapshotTaken_) (void)removeFile(snapshot_);
    snapshotTaken_ = false;
}

}  // namespace kvr
