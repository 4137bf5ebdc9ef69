#include "registry/registro.h"

#include <QDir>
#include <QFileInfo>

#include "base/fileops.h"
#include "db/schema.h"

namespace kvr {

std::unique_ptr<RegistroLavoro> RegistroLavoro::apri(const AppPaths& paths, const DbKey& key,
                                                     Status* status) {
    const QString working = paths.path(kAnatmp);
    if (*status = removeFile(working); !*status) return nullptr;
    if (*status = createFromTemplate(paths, Template::Registry, kAnagrafico, key); !*status)
        return nullptr;
    if (*status = copyFileAtomic(paths.path(kAnagrafico), working); !*status) return nullptr;
    auto db = Database::OpenDatabase(working, key, status);
    if (!db) return nullptr;
    return std::unique_ptr<RegistroLavoro>(new RegistroLavoro(paths, key, std::move(db)));
}

RegistroLavoro::~RegistroLavoro() {
    if (!closed_) scarta();
}

Status RegistroLavoro::reopen() {
    Status s;
    db_ = Database::OpenDatabase(paths_.path(kAnatmp), key_, &s);
    return s;
}

Status RegistroLavoro::salva() {
    db_->Close();
    const QString backupFolder = QFileInfo(paths_.path(kAnaBack)).path();
    Status s =
        QDir().mkpath(backupFolder) ? Status::ok() : Status::fileFailure(Code::File, backupFolder);
    if (s) s = copyFileAtomic(paths_.path(kAnagrafico), paths_.path(kAnaBack));
    if (s) s = copyFileAtomic(paths_.path(kAnatmp), paths_.path(kAnagrafico));
    if (!s) {
        // The save's failure is the one to tell; aperto() says whether the copy opened again.
        (void)reopen();
        return s;
    }
    // A working copy that cannot be deleted is deleted when the editor opens next.
    (void)removeFile(paths_.path(kAnatmp));
    closed_ = true;
    return Status::ok();
}

void RegistroLavoro::scarta() {
    if (db_) db_->Close();
    // A working copy that cannot be deleted is deleted when the editor opens next.
    (void)removeFile(paths_.path(kAnatmp));
    closed_ = true;
}

}  // namespace kvr
