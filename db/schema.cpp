#include "db/schema.h"

#include <QFileInfo>

#include "base/fileops.h"
#include "db/database.h"
#include "db/usertable.h"

namespace kvr {

QString templatePath(Template t) {
    switch (t) {
        case Template::Events:
            return kEventiOrg.toString();
        case Template::SearchResults:
            return kEventiTmp.toString();
        case Template::Registry:
            return kAnagraficoOrg.toString();
    }
    return {};
}

QStringList schema(Template t) {
    // Every field is text; the program reads and writes them only as text. Names sort without
    // regard to case, as the user expects in the name lists.
    switch (t) {
        case Template::Events:
            // The index lets a window read the last events of a long day without sorting it.
            return {QStringLiteral("CREATE TABLE Eventi (NumUte TEXT, Data TEXT, Ora TEXT, "
                                   "AbUte TEXT, Canale TEXT, AbCh TEXT, DataOrd TEXT)"),
                    QStringLiteral("CREATE INDEX Eventi_Data_Ora ON Eventi (Data, Ora)")};
        case Template::SearchResults:
            return {
                QStringLiteral("CREATE TABLE Eventi (NumUte TEXT, Cognome TEXT COLLATE NOCASE, "
                               "Nome TEXT COLLATE NOCASE, AbUte TEXT, Canale TEXT, AbCh TEXT, "
                               "Data TEXT, Ora TEXT, DataOrd TEXT)")};
        case Template::Registry:
            return {userTableStatement(u"Utenti"), userTableStatement(u"Utentitmp")};
    }
    return {};
}

Status createFromSchema(const QString& path, Template t, const DbKey& key) {
    // The file is built beside its place. A leftover of an earlier attempt that cannot be
    // removed makes Create fail and say so; a half-built file that cannot be removed is
    // removed by the next attempt.
    const QString building = path + QStringLiteral(".new");
    (void)removeFile(building);
    if (Status s = Database::Create(building, key, schema(t)); !s) {
        (void)removeFile(building);
        return s;
    }
    if (!QFile::rename(building, path)) {
        (void)removeFile(building);
        return Status::fileFailure(Code::File, path);
    }
    return Status::ok();
}

namespace {

bool opensWith(const QString& path, const DbKey& key) {
    Status s;
    (void)Database::OpenDatabase(path, key, &s, OpenMode::ReadOnly);
    return s.isOk();
}

}  // namespace

Status ensureTemplate(const AppPaths& paths, Template t, const DbKey& key) {
    const QString path = paths.path(templatePath(t));
    if (QFileInfo::exists(path)) return Status::ok();
    // The installed templates are made with the default key: a site with a key of its own gets
    // templates made from the schema.
    const QString installed = paths.installed(templatePath(t));
    if (paths.separate() && opensWith(installed, key)) return copyFileAtomic(installed, path);
    return createFromSchema(path, t, key);
}

Status createFromTemplate(const AppPaths& paths, Template t, QStringView relativeTarget,
                          const DbKey& key) {
    const QString target = paths.path(relativeTarget);
    if (QFileInfo::exists(target)) return Status::ok();
    if (Status s = ensureTemplate(paths, t, key); !s) return s;
    return copyFileAtomic(paths.path(templatePath(t)), target);
}

}  // namespace kvr
