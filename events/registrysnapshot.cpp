#include "events/registrysnapshot.h"

#include "base/fileops.h"
#include "db/database.h"

namespace kvr {

RegistrySnapshot::RegistrySnapshot(AppPaths paths, DbKey key, WorkFileKind kind)
    : paths_(std::move(paths)), key_(std::move(key)), file_(newWorkFile(paths_, kind)) {}

RegistrySnapshot::~RegistrySnapshot() {
    drop();
}

Status RegistrySnapshot::take() {
    drop();
    failedFile_.clear();
    const Status copied = copyFileAtomic(paths_.path(kAnagrafico), file_);
    taken_ = bool(copied);
    if (!copied) {
        if (copied.code() == Code::NotFound) return Status::ok();
        failedFile_ = file_;
        return copied;
    }
    const Status s = read();
    if (!s) failedFile_ = paths_.path(kAnagrafico);
    return s;
}

Status RegistrySnapshot::read() {
    Status s;
    auto db = Database::OpenDatabase(file_, key_, &s);
    if (!db) return s;
    auto rs = db->OpenRecordset(
        {QStringLiteral("SELECT NumUte, Cognome, Nome FROM Utenti ORDER BY NumUte")},
        RecordsetType::Snapshot, &s);
    if (!rs) return s;
    names_.reserve(rs->RecordCount());
    // The first row of a number gives its names, as a search for the number would.
    for (int row = 0; row < rs->RecordCount(); ++row) {
        const QString numUte = rs->value(row, 0);
        if (!names_.contains(numUte)) names_.insert(numUte, {rs->value(row, 1), rs->value(row, 2)});
    }
    return Status::ok();
}

void RegistrySnapshot::nameEvents(std::vector<EventReportRow>& events) const {
    for (EventReportRow& e : events) {
        const Names n = names(e.NumUte);
        e.Cognome = n.cognome;
        e.Nome = n.nome;
    }
}

void RegistrySnapshot::drop() {
    names_.clear();
    // A snapshot that cannot be deleted is deleted at a later start, once this process has ended.
    if (taken_) (void)removeFile(file_);
    taken_ = false;
}

}  // namespace kvr
