#pragma once
// The start routine and the state the whole program shares.

#include <memory>
#include <optional>

#include "base/paths.h"
#include "base/printers.h"
#include "base/settings.h"
#include "base/status.h"
#include "db/dbkey.h"
#include "link/detection.h"

namespace kvr {

class BasLingua;
class PortLock;
class WireTrace;

// The program's version (the project's, as the package is numbered): it ends the main window's
// title, the information window shows it and --version prints it.
inline const QString kVersione = QStringLiteral(KVR_VERSION);

// The program-wide state: the settings in use and the key of the databases. What is known of
// the unit while the program runs is the UnitState's (link/unitstate.h).
struct ProgramState {
    Impostazioni imp;
    // FirstRun when the program started without settings of its own (no settings file, or one
    // without a COM line) until the first detection has written them, FromMenu when detection was
    // asked for from the menu, None otherwise.
    DetectionMode PrimoAvvio = DetectionMode::None;
    // The key of every .kvr database, derived once from the DBKEY setting.
    std::optional<DbKey> dbKey;
    // Why this program may not use the serial port and the day files (another program holds
    // their lock), in the program's language; empty while this program holds the lock.
    QString portUnavailable;

    const DbKey& key() const { return *dbKey; }
};

// Prepares the data folder and reads the settings, in this order:
//  1. with a settings file holding a COM line: the settings; otherwise (first run): the system's
//     language, PrimoAvvio FirstRun, and the DBKEY line when a site wrote one;
//  2. the language table for the chosen language, so that every failure below is told in it;
//  3. the data folder "\Archivi" (with the folders above it) and its three templates, each
//     missing one copied from the installed ones or made from the schema (ensureTemplate), and
//     the backup folder "\Archivi\Backup";
//  4. the registry "\Archivi\Anagrafico.kvr", copied from its template when missing;
//  5. on a first run, the password file with ten spaces when it is missing;
//  6. the work files that processes of this computer no longer running left in the data folder
//     (base/workfiles.h) are removed.
// A folder opened for consultation (AppPaths::consultation) is only read: steps 3 to 5 are left
// out, and the work folder of step 6 is the user's, made when it is missing.
// Fails only when a folder or file cannot be made; the Status then holds a message in the
// program's language naming it. An existing file is never overwritten.
Status Avvio(const AppPaths& paths, int linguaDiSistema, BasLingua& lingua, ProgramState& stato);

// Makes the settings' printer the program's current printer at start (choosePrinter) and
// returns it: the printer the settings name (PRNNAME) wherever the system's list now has it,
// even when it is gone, so that a report says it is not available rather than going to
// whatever printer took its place; without a name, the printer at the settings' index (PRN)
// when there is one. Empty when the system's default printer stays current: on a first run
// there is no PRN line yet, and the default is what the first detection writes. An index that
// disagrees with the name is corrected, in use and in the settings file, without a word (a
// file that cannot be written is corrected at a later start; a folder opened for consultation
// is not written at all).
QString StampanteIniziale(const AppPaths& paths, PrinterList& printers, ProgramState& stato);

// What a folder opened for consultation is told with, once at start and again when an operation
// that would write it or talk to the unit is asked for: the folder, that it cannot be written,
// and what the program does with it. In the program's language.
QString consultationMessage(const AppPaths& paths);

// Takes the lock of the serial port and the day files (base/portlock.h) for this program. When
// it cannot, `stato.portUnavailable` says who holds it, or which file could not be made. When it
// can, no other program works with the folder: the work files of earlier versions left in it
// are removed as well (removeLeftoverWorkFiles).
void takePortLock(PortLock& lock, ProgramState& stato);

// The wire trace a settings line TRACE=<path> asks for (a relative path from the program's
// folder); null without such a line, and null with `status` naming the file when it cannot be
// opened.
std::shared_ptr<WireTrace> traceFromSettings(const AppPaths& paths, Status* status);

}  // namespace kvr
