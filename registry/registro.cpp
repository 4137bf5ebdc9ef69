#include "registry/registro.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/fileops.h"
#include "base/workfiles.h"
#include "db/schema.h"

namespace kvr {

WorkingRegistry::Fingerprint WorkingRegistry::fingerprintOf(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
    return {file.size(), hash.result()};
}

std::unique_ptr<WorkingRegistry> WorkingRegistry::open(const AppPaths& paths, const DbKey& key,
                                                     Status* status) {
    const QString working = newWorkFile(paths, WorkFileKind::RegistryCopy);
    if (paths.consultation() && !paths.exists(kAnagrafico)) {
        // A folder opened for consultation is not given a registry: the copy starts empty.
        *status = createFromSchema(working, Template::Registry, key);
    } else {
        *status = createFromTemplate(paths, Template::Registry, kAnagrafico, key);
        if (*status) *status = copyFileAtomic(paths.path(kAnagrafico), working);
    }
    if (!*status) return nullptr;
    // The copy holds exactly what the registry held at that moment, even if the registry was
    // being replaced meanwhile: what the save compares the registry with.
    Fingerprint taken = fingerprintOf(working);
    auto db = Database::OpenDatabase(working, key, status);
    if (!db) {
        (void)removeFile(working);
        return nullptr;
    }
    return std::unique_ptr<WorkingRegistry>(
        new WorkingRegistry(paths, key, working, std::move(taken), std::move(db)));
}

WorkingRegistry::~WorkingRegistry() {
    if (!closed_) scarta();
}

bool WorkingRegistry::registryChanged() const {
    const Fingerprint now = fingerprintOf(paths_.path(kAnagrafico));
    return now.hash.isEmpty() || !(now == taken_);
}

Status WorkingRegistry::reopen() {
    Status s;
    db_ = Database::OpenDatabase(working_, key_, &s);
    return s;
}

Status WorkingRegistry::salva() {
    db_->Close();
    const QString backupFolder = QFileInfo(paths_.path(kAnaBack)).path();
    Status s =
        QDir().mkpath(backupFolder) ? Status::ok() : Status::fileFailure(Code::File, backupFolder);
    if (s) s = copyFileAtomic(paths_.path(kAnagrafico), paths_.path(kAnaBack));
    if (s) s = copyFileAtomic(working_, paths_.path(kAnagrafico));
    if (!s) {
        // The save's failure is the one to tell; aperto() says whether the copy opened again.
        (void)reopen();
        return s;
    }
    // A working copy that cannot be deleted is deleted at a later start, once this process
    // has ended.
    (void)removeFile(working_);
    closed_ = true;
    return Status::ok();
}

void WorkingRegistry::scarta() {
    if (db_) db_->Close();
    // As after a save: one that cannot be deleted goes at a later start.
    (void)removeFile(working_);
    closed_ = true;
}

}  // namespace kvr
