/*
 * Prepares the program at start and fills the ProgramState the rest of the program shares. Avvio
 * comes first: it resets that state, reads the settings or sets up a first run, loads the language
 * table and derives the database key, then makes the folders and files the data folder needs.
 * StampanteIniziale and takePortLock then read or fill the same state, and traceFromSettings reads
 * the settings file on its own. A folder opened for consultation is never written; only the user's
 * work folder is made.
 */
#include "operations/avvio.h"

#include <QDir>
#include <QFileInfo>

#include "base/fileops.h"
#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/portlock.h"
#include "base/workfiles.h"
#include "db/schema.h"
#include "link/wiretrace.h"

namespace kvr {

QString StampanteIniziale(const AppPaths& paths, PrinterList& printers, ProgramState& stato) {
    // On a first run there is no printer line yet, so the system's default stays current and the
    // empty name says so.
    if (stato.PrimoAvvio == DetectionMode::FirstRun) return {};
    Impostazioni& imp = stato.imp;
    const PrinterChoice choice =
        choosePrinter(printers.deviceNames(), imp.IndiceStampante, imp.printerName);
    // The settings file is written only when the index changes; a failed write is ignored and only
    // the index in use stays corrected.
    if (choice.index != imp.IndiceStampante) {
        imp.IndiceStampante = choice.index;
        SettingsFile file(paths);
        if (!paths.consultation()) (void)writePrinter(file, choice.index, imp.printerName);
    }
    if (!choice.deviceName.isEmpty()) printers.setCurrent(choice.deviceName);
    return choice.deviceName;
}

namespace {

// Makes a folder when it is missing. A file standing where the folder belongs is named as such:
// the program cannot work around it, and the user can move it.
Status preparaCartella(const QString& path, const BasLingua& lingua) {
    const QFileInfo info(path);
    // An existing folder is success and nothing is made.
    if (info.isDir()) return Status::ok();
    const QString riga = lingua(u"Impossibile creare la cartella:");
    if (info.exists()) {
        return Status(Code::File,
                      MessaggioPercorso(riga, path,
                                        lingua(u"Al suo posto c'è un file con lo stesso nome: "
                                               u"spostarlo o rinominarlo, poi riavviare il "
                                               u"programma.")),
                      path);
    }
    // mkpath also makes every missing folder above the path.
    if (!QDir().mkpath(path)) return Status(Code::File, MessaggioPercorso(riga, path), path);
    return Status::ok();
}

}  // namespace

Status Avvio(const AppPaths& paths, int linguaDiSistema, BasLingua& lingua, ProgramState& stato) {
    // The whole state is reset, including portUnavailable and dbKey, so takePortLock has to be
    // called after Avvio.
    stato = ProgramState{};
    SettingsFile settings(paths);
    const bool primoAvvio = settings.PrimoAvvio();
    if (primoAvvio) {
        // The rest stays zero or empty until the first detection writes the file.
        stato.imp.Lingua = linguaDiSistema;
        // The DBKEY line is read even on a first run, so the databases made below already use a
        // site's own key.
        stato.imp.ChiaveDb = settings.LeggiImpostazione(u"DBKEY");
        stato.PrimoAvvio = DetectionMode::FirstRun;
    } else {
        stato.imp = LeggiImpostazioni(settings, linguaDiSistema);
    }
    lingua.CaricaLingua(stato.imp.Lingua);
    // An empty DBKEY falls back to the default passphrase; stato.key() dereferences dbKey, so this
    // must come before ensureTemplate and createFromTemplate.
    const QString passphrase =
        stato.imp.ChiaveDb.isEmpty() ? DbKey::defaultPassphrase() : stato.imp.ChiaveDb;
    stato.dbKey = DbKey::forPassphrase(passphrase);

    if (paths.consultation()) {
        // Nothing is made in a folder opened for consultation; the work files have a folder of
        // their own.
        if (Status s = preparaCartella(paths.workFolder(), lingua); !s) return s;
        (void)removeLeftoverWorkFiles(paths, EarlierWorkFiles::Keep);
        return Status::ok();
    }
    // The data folder, its templates and the backup folder.
    for (const QStringView folder : {kArchivi, kBackup})
        if (Status s = preparaCartella(paths.path(folder), lingua); !s) return s;
    // A file that cannot be made is named in the program's language.
    const auto notWritten = [&](const Status& s, const QString& path) {
        return Status(s.code(), MessaggioPercorso(lingua(u"Impossibile scrivere il file:"), path),
                      path);
    };
    // The templates come first because the registry is copied from the Registry template just
    // below.
    for (Template t : kAllTemplates) {
        if (Status s = ensureTemplate(paths, t, stato.key()); !s)
            return notWritten(s, paths.path(templatePath(t)));
    }
    if (Status s = createFromTemplate(paths, Template::Registry, kAnagrafico, stato.key()); !s)
        return notWritten(s, paths.path(kAnagrafico));

    if (primoAvvio) {
        const QString passwordFile = paths.path(kPasswordFile);
        if (!QFileInfo::exists(passwordFile)) {
            // Ten spaces then CR LF, twelve bytes, written only when the file is missing.
            if (Status s = writeFileAtomic(passwordFile, QByteArray(10, ' ') + "\r\n"); !s)
                return notWritten(s, passwordFile);
        }
    }
    (void)removeLeftoverWorkFiles(paths, EarlierWorkFiles::Keep);
    return Status::ok();
}

QString consultationMessage(const AppPaths& paths) {
    return MessaggioPercorso(
        L(u"Questa cartella di dati non può essere scritta:"), paths.programDir(),
        L(u"Viene aperta in sola consultazione: si possono cercare, stampare ed esportare gli eventi e vedere la lista utenti, ma il programma non si collega al KVR220 e non modifica i dati."));
}

void takePortLock(PortLock& lock, ProgramState& stato) {
    stato.portUnavailable.clear();
    const Status s = lock.take();
    if (s) {
        (void)removeLeftoverWorkFiles(lock.folder(), EarlierWorkFiles::Remove);
        return;
    }
    const std::optional<LockHolder> holder = lock.holder();
    // Only a refusal with a readable holder names who holds the lock; any other failure names the
    // lock file as one that could not be written.
    stato.portUnavailable =
        s.code() == Code::Refused && holder
            ? lockHeldMessage(*holder)
            : MessaggioPercorso(L(u"Impossibile scrivere il file:"), lock.path());
}

std::shared_ptr<WireTrace> traceFromSettings(const AppPaths& paths, Status* status) {
    *status = Status::ok();
    // The status starts out ok, so the caller sees no failure when there is no TRACE line.
    const QString path = SettingsFile(paths).LeggiImpostazione(u"TRACE");
    if (path.isEmpty()) return nullptr;
    // A relative path is resolved from the program's folder; an absolute one stays as it is.
    return WireTrace::open(QDir(paths.programDir()).absoluteFilePath(path), status);
}

}  // namespace kvr
