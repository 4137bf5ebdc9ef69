/*
 * Opens one day file, made from the Events template when it is missing, and appends event rows to
 * it. contains() loads the identities of every stored event into present_ on first use. After
 * that, append() adds each row it stores successfully to the set, so later checks cost one hash
 * lookup. readIdentities fills such a set from a snapshot of the file.
 */
#include "events/eventday.h"

#include "db/schema.h"

namespace kvr {

std::unique_ptr<EventDay> EventDay::open(const AppPaths& paths, const DbKey& dbKey,
                                         const QString& key, Status* status) {
    // The same relative path is created and then opened, so both steps act on one file.
    const QString relative = dayFilePath(key);
    *status = createFromTemplate(paths, Template::Events, relative, dbKey);
    if (!*status) return nullptr;
    // OpenDatabase sets *status itself.
    auto db = Database::OpenDatabase(paths.path(relative), dbKey, status);
    if (!db) return nullptr;
    // Files made from an older template lack the index that lets a window read the last
    // events of a long day without sorting the whole day.
    *status = db->Execute(
        {QStringLiteral("CREATE INDEX IF NOT EXISTS Eventi_Data_Ora ON Eventi (Data, Ora)")});
    if (!*status) return nullptr;
    return std::unique_ptr<EventDay>(new EventDay(std::move(db), key));
}

Status EventDay::append(const EventRow& row) {
    const Status s = db_->Execute(
        {QStringLiteral("INSERT INTO Eventi (NumUte, Data, Ora, AbUte, Canale, AbCh, DataOrd) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)"),
         {row.NumUte, row.Data, row.Ora, row.AbUte, row.Canale, row.AbCh, row.DataOrd}});
    // The set is updated only after it has been loaded and only if the insert succeeded. Before
    // the first contains(), the later read finds the row in the file.
    if (s && present_) present_->insert(eventIdentity(row));
    return s;
}

std::optional<bool> EventDay::contains(const EventRow& row) {
    if (!present_) {
        QSet<QString> present;
        // Read into a local set, so a failure leaves present_ unset and the next call tries again.
        readStatus_ = readIdentities(*db_, present);
        if (!readStatus_) return std::nullopt;
        present_ = std::move(present);
    }
    return present_->contains(eventIdentity(row));
}

Status readIdentities(Database& db, QSet<QString>& identities) {
    Status s;
    auto rs = db.OpenRecordset(
        {QStringLiteral("SELECT %1 FROM Eventi").arg(kIdentityFields)}, RecordsetType::Snapshot,
        &s);
    if (!rs) return s;
    identities.reserve(identities.size() + rs->RecordCount());
    for (int row = 0; row < rs->RecordCount(); ++row)
        identities.insert(eventIdentity(rs->value(row, 0), rs->value(row, 1), rs->value(row, 2),
                                        rs->value(row, 3), rs->value(row, 4), rs->value(row, 5)));
    return Status::ok();
}

}  // namespace kvr
