#pragma once
// Work files: what a program makes in the data folder for its own use while it runs and removes
// when it is done with it - the user-list editor's working copy of the registry, the event
// search's result, the registry snapshots of the event windows. Two programs may work on one
// folder at once (a second window program, kvr220-cli) and one program may hold two work files
// of a kind (two windows), so every work file has a name of its own: its kind, the computer, the
// process and a serial number within the process, as in
//
//     \Archivi\Eventitmp-officepc-4711-2.$$$
//
// A folder opened for consultation (AppPaths::consultOnly) cannot take them: they go to the
// user's own work folder instead (AppPaths::workFolder), with the same names.
//
// newWorkFile() is the one place these names are made: a caller asks it for the platform path of
// each work file it needs and never builds the name itself, so that where work files go can be
// changed here alone.
//
// A program that ends without removing its work files (a crash, a power cut, kill -9) leaves
// them behind; removeLeftoverWorkFiles() removes them at the next start, of any program, once
// their process no longer runs.

#include <QString>
#include <QStringList>
#include <optional>

#include "base/paths.h"

namespace kvr {

enum class WorkFileKind {
    RegistryCopy,  // the user-list editor's working copy of the registry ("Anatmp")
    SearchResult,  // the event search's result ("Eventitmp")
    SearchUsers,   // the registry snapshot of the event search ("AnaCon")
    TodayUsers,    // the registry snapshot of the today's-events window ("AnaCon2")
    PrintUsers,    // the registry snapshot of the window that prints the last events ("AnaPrn")
};

// The platform path of a new work file of `kind` that belongs to paths.workFileOwner() on this
// computer: a name no other work file of this process was given. Nothing is made on disk.
QString newWorkFile(const AppPaths& paths, WorkFileKind kind);

// What a work file's name says. Earlier versions of the programs named their work files after
// the kind alone ("Anatmp.$$$", "AnaCon.kvr", one for every program) or, for kvr220-cli, after
// the kind and the process ("Eventitmp-4711.$$$"): `earlier` is set for those, which name no
// computer (and no process, pid 0, for the first).
struct WorkFileName {
    WorkFileKind kind;
    QString computer;
    qint64 pid = 0;
    bool earlier = false;
};

// The work file a file name (without its folder) names, also a database's rollback journal
// beside it ("...-journal"); nothing for any other file.
std::optional<WorkFileName> parseWorkFileName(const QString& fileName);

// The name this computer goes by in work file names.
const QString& workFileComputer();

// Whether process `pid` of this computer runs. A process id that an unrelated program has
// taken over counts as running: its files are left, which is harmless.
bool processRunning(qint64 pid);

// Which earlier versions' work files a start removes (see WorkFileName): only a program that
// holds the data folder - the lock of the port and the day files, base/portlock.h - knows that
// no other program of an earlier version still works with them.
enum class EarlierWorkFiles { Keep, Remove };

// Removes the work files of the work folder (the data folder, or the user's in consultation)
// whose process no longer runs: those of this computer only (the folder may be shared: another
// computer's processes cannot be looked at from here), and the earlier versions' when `earlier`
// says so. A live process's files are never removed. Returns the names removed; a file that
// cannot be removed is tried again at the next start.
QStringList removeLeftoverWorkFiles(const AppPaths& paths, EarlierWorkFiles earlier);

}  // namespace kvr
