/*
 * take() discards any earlier copy, copies the registry file atomically into this object's work
 * file, then reads it back through read() to build the ordered number list and the name map.
 * drop() clears both and deletes the file, and it also runs on destruction. taken_ records whether
 * the work file was written, so read() and drop() do nothing to a file that was never made.
 */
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
    // taken_ is set only when the copy succeeds, so after a failed copy read() returns no rows and
    // drop() deletes nothing.
    taken_ = bool(copied);
    if (!copied) {
        if (copied.code() == Code::NotFound) return Status::ok();
        failedFile_ = file_;
        return copied;
    }
    std::vector<UserRow> rows;
    if (const Status s = read(UserOrder::Number,
                              {UserField::NumUte, UserField::Cognome, UserField::Nome}, &rows);
        !s) {
        // taken_ stays true here, so the unreadable copy is still deleted by drop().
        failedFile_ = paths_.path(kAnagrafico);
        return s;
    }
    numbers_.reserve(qsizetype(rows.size()));
    names_.reserve(qsizetype(rows.size()));
    for (const UserRow& row : rows) {
        // Rows arrive in number order; only the first row of a repeated number is kept, so
        // numbers_ lists each number once.
        if (names_.contains(row.NumUte)) continue;
        numbers_ << row.NumUte;
        names_.insert(row.NumUte, {row.Cognome, row.Nome});
    }
    return Status::ok();
}

Status RegistrySnapshot::read(UserOrder order, std::initializer_list<UserField> fields,
                              std::vector<UserRow>* rows) const {
    rows->clear();
    if (!taken_) return Status::ok();
    Status s;
    auto db = Database::OpenDatabase(file_, key_, &s, OpenMode::ReadOnly);
    if (!db) return s;
    *rows = readUsers(*db, order, &s, fields);
    return s;
}

void RegistrySnapshot::nameEvents(std::vector<EventReportRow>& events) const {
    for (EventReportRow& e : events) {
        const Names n = names(e.NumUte);
        e.Cognome = n.cognome;
        e.Nome = n.nome;
    }
}

void RegistrySnapshot::drop() {
    numbers_.clear();
    names_.clear();
    // A snapshot that cannot be deleted is deleted at a later start, once this process has ended.
    if (taken_) (void)removeFile(file_);
    taken_ = false;
}

}  // namespace kvr
