#include "events/eventday.h"

#include "db/schema.h"

namespace kvr {

namespace {
QString pairKey(const QString& numUte, const QString& ora) {
    return numUte + QChar(0x1F) + ora;
}
}  // namespace

std::unique_ptr<EventDay> EventDay::open(const AppPaths& paths, const DbKey& dbKey,
                                         const QString& key, Status* status) {
    const QString relative = dayFilePath(key);
    *status = createFromTemplate(paths, Template::Events, relative, dbKey);
    if (!*status) return nullptr;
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
    if (s && present_) present_->insert(pairKey(row.NumUte, row.Ora));
    return s;
}

std::optional<bool> EventDay::contains(const QString& numUte, const QString& ora) {
    if (!present_) {
        auto rs = db_->OpenRecordset({QStringLiteral("SELECT NumUte, Ora FROM Eventi")},
                                     RecordsetType::Snapshot, &readStatus_);
        if (!rs) return std::nullopt;
        present_.emplace();
        present_->reserve(rs->RecordCount());
        for (int row = 0; row < rs->RecordCount(); ++row)
            present_->insert(pairKey(rs->value(row, 0), rs->value(row, 1)));
    }
    return present_->contains(pairKey(numUte, ora));
}

}  // namespace kvr
