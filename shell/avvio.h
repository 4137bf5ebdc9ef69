#pragma once
// The start routine and the state the whole program shares.

#include <optional>

#include "db/dbkey.h"
#include "base/paths.h"
#include "base/printers.h"
#include "base/settings.h"
#include "base/status.h"

namespace kvr {

class BasLingua;

// The program-wide state: the settings in use and what the program knows of the unit.
struct StatoProgramma {
    Impostazioni imp;
    // 1 when the program started without settings of its own (first run: no settings file, or
    // one without a COM line) until the first detection has written them, 2 when detection was
    // asked for from the menu, 0 otherwise.
    int PrimoAvvio = 0;
    // The unit is connected ("KVR220: ON").
    bool Collegato = false;
    // Set each time a live event has been stored, with its user number; read and cleared by
    // the transmitter recognition.
    bool EventoRicevuto = false;
    QString NumUteRicevuto;
    // The key of every .kvr database, derived once from the DBKEY setting.
    std::optional<DbKey> chiaveDb;

    const DbKey& chiave() const { return *chiaveDb; }
};

// The program-password file: one line, ten spaces when no password is set.
inline constexpr QStringView kPasswordFile = u"\\Archivi\\Kvr_on.kvr";

// Prepares the data folder and reads the settings, in this order:
//  1. with a settings file holding a COM line: the settings; otherwise (first run): the system's
//     language, PrimoAvvio 1, not connected, and the DBKEY line when a site wrote one;
//  2. the language table for the chosen language, so that every failure below is told in it;
//  3. the data folder "\Archivi" with its three templates (made again from the schema when
//     missing) and the backup folder "\Archivi\Backup";
//  4. the registry "\Archivi\Anagrafico.kvr", copied from its template when missing;
//  5. on a first run, the password file with ten spaces when it is missing.
// Fails only when a folder or file cannot be made; the Status then holds a message in the
// program's language naming it. An existing file is never overwritten.
Status Avvio(const AppPaths& paths, int linguaDiSistema, BasLingua& lingua, StatoProgramma& stato);

// The printer to make current at start: the one the settings name when it is installed, else
// -1 (the system's default printer stays current). On a first run there is no PRN line yet:
// the system's default printer stays current, and its index is what the first detection
// writes.
int StampanteIniziale(const PrinterList& printers, const StatoProgramma& stato);

// A message naming a file or folder: `riga`, the path (in the system's spelling) on a line of its
// own, then `seguito` on the next line when given.
QString MessaggioPercorso(const QString& riga, const QString& path, const QString& seguito = {});

}  // namespace kvr
