/*
 * Keeps the folder's identity in the data folder's store.id file as KEY=value lines, and decides
 * which identity a sync uses. readStoreIdentity and writeStoreIdentity are the two sides of that
 * file. resolveStoreIdentity reads it first and accepts a given site or unit only if it matches
 * what is remembered. With no file, at the first sync, it checks both names with
 * checkIdentityName, makes a new UUID for the folder and writes all three before returning them.
 */
#include "central/storeidentity.h"

#include <QFile>
#include <QUuid>

#include "base/fileops.h"
#include "base/lingua.h"

namespace kvr {

namespace {

const QString kSite = QStringLiteral("SITE");
const QString kUnit = QStringLiteral("UNIT");
const QString kFolder = QStringLiteral("FOLDER");

}  // namespace

// A missing file is not a failure: status stays ok and the result is empty, which
// resolveStoreIdentity takes as a first sync.
std::optional<StoreIdentity> readStoreIdentity(const AppPaths& paths, Status* status) {
    *status = Status::ok();
    QFile file(paths.path(kStoreIdentity));
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        *status = Status::fileFailure(Code::File, file.fileName(), file.errorString());
        return std::nullopt;
    }
    StoreIdentity id;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=', or with nothing before it, are skipped; a repeated key keeps its last
        // value.
        if (eq <= 0) continue;
        const QString key = line.left(eq), value = line.mid(eq + 1).trimmed();
        if (key == kSite) id.site = value;
        if (key == kUnit) id.unit = value;
        if (key == kFolder) id.folder = value;
    }
    // All three values must be non-empty; a file lacking any of them counts as damaged, not as
    // absent.
    if (id.site.isEmpty() || id.unit.isEmpty() || id.folder.isEmpty()) {
        *status = Status::fileFailure(Code::Damaged, file.fileName());
        return std::nullopt;
    }
    return id;
}

Status writeStoreIdentity(const AppPaths& paths, const StoreIdentity& id) {
    // Each line ends in CRLF; the reader splits on LF and trims, so the CR is dropped when
    // reading.
    const QString text = kSite + u'=' + id.site + QStringLiteral("\r\n") + kUnit + u'=' + id.unit +
                         QStringLiteral("\r\n") + kFolder + u'=' + id.folder +
                         QStringLiteral("\r\n");
    return writeFileAtomic(paths.path(kStoreIdentity), text.toUtf8());
}

Status forgetStoreIdentity(const AppPaths& paths) {
    return removeFile(paths.path(kStoreIdentity));
}

std::optional<QString> checkIdentityName(const QString& name) {
    bool control = false;
    for (const QChar c : name) control = control || c.category() == QChar::Other_Control;
    // Example: " Nord" is refused because it differs from its trimmed form, and a name of 65
    // characters is refused for its length.
    if (name.trimmed().isEmpty() || name.size() > 64 || control || name != name.trimmed())
        return L(u"Nome di sito o di unità non valido (da 1 a 64 caratteri, senza spazi ai lati): ") +
               name;
    return std::nullopt;
}

std::optional<StoreIdentity> resolveStoreIdentity(const AppPaths& paths, const QString& site,
                                                  const QString& unit, bool* made,
                                                  QString* problem) {
    *made = false;
    Status s;
    const std::optional<StoreIdentity> remembered = readStoreIdentity(paths, &s);
    // An unreadable or damaged file stops the sync rather than being replaced by a new identity.
    if (!s) {
        *problem = s.detail();
        return std::nullopt;
    }
    if (remembered) {
        // An empty site or unit means whatever is remembered, so later syncs need not repeat them.
        if ((!site.isEmpty() && site != remembered->site) ||
            (!unit.isEmpty() && unit != remembered->unit)) {
            *problem = L(u"Questa cartella è già l'unità %1 del sito %2 nell'archivio centrale.")
                           .arg(remembered->unit, remembered->site);
            return std::nullopt;
        }
        return remembered;
    }
    if (site.isEmpty() || unit.isEmpty()) {
        *problem =
            L(u"Al primo invio indicare il sito e l'unità di questa cartella: --site S --unit U.");
        return std::nullopt;
    }
    for (const QString& name : {site, unit}) {
        if (const std::optional<QString> bad = checkIdentityName(name)) {
            *problem = *bad;
            return std::nullopt;
        }
    }
    // The folder name is a new random UUID without braces, written with the two names in a single
    // file write.
    const StoreIdentity id{site, unit, QUuid::createUuid().toString(QUuid::WithoutBraces)};
    if (s = writeStoreIdentity(paths, id); !s) {
        *problem = s.detail();
        return std::nullopt;
    }
    *made = true;
    return id;
}

}  // namespace kvr
