/*
 * Prepares the program's files at start and picks the printer to make current. Avvio resets the
 * shared state, reads the settings only when a settings file exists, and derives the database key
 * from the DBKEY setting or a default passphrase before any file is made, since the templates and
 * the registry are written with it. It then creates what is missing, returns the first failure,
 * and loads the language table last.
 */
#include "shell/avvio.h"

#include <QDir>
#include <QFileInfo>

#include "db/schema.h"
#include "shell/fileops.h"
#include "shell/lingua.h"

namespace kvr {

int StampanteIniziale(const PrinterList& printers, const Impostazioni& imp) {
    // A negative index, or one StampanteValida rejects, gives -1.
    return imp.IndiceStampante >= 0 && StampanteValida(printers, imp.IndiceStampante)
               ? imp.IndiceStampante
               : -1;
}

Status Avvio(const AppPaths& paths, int linguaDiSistema, BasLingua& lingua, StatoProgramma& stato) {
    stato = StatoProgramma{};
    SettingsFile settings(paths);
    const bool primoAvvio = !settings.exists();
    if (!primoAvvio) stato.imp = LeggiImpostazioni(settings, linguaDiSistema);
    const QString passphrase =
        stato.imp.ChiaveDb.isEmpty() ? DbKey::defaultPassphrase() : stato.imp.ChiaveDb;
    stato.chiaveDb = DbKey::forPassphrase(passphrase);

    // The data folder, its templates and the backup folder.
    for (const QStringView folder : {u"\\Archivi", u"\\Archivi\\Backup"}) {
        const QString path = paths.path(folder);
        if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) return Status(Code::Io, path);
    }
    for (Template t : kAllTemplates)
        if (Status s = ensureTemplate(paths, t, stato.chiave()); !s) return s;
    if (Status s = createFromTemplate(paths, Template::Registry, u"\\Archivi\\Anagrafico.kvr",
                                      stato.chiave());
        !s)
        return s;

    if (primoAvvio) {
        stato.imp.Lingua = linguaDiSistema;
        stato.PrimoAvvio = 1;
        stato.Collegato = false;
        const QString passwordFile = paths.path(kPasswordFile);
        if (!QFileInfo::exists(passwordFile)) {
            if (Status s = writeFileAtomic(passwordFile, QByteArray(10, ' ') + "\r\n"); !s)
                return s;
        }
    }
    lingua.CaricaLingua(stato.imp.Lingua);
    return Status::ok();
}

}  // namespace kvr
