#pragma once
// kvr220-cli: the program's companion for the command line, on the same core as the window
// program, with the same program folder (its settings file and data folder) and the same lock
// of the port and the day files.

#include <QString>
#include <QStringList>

#include "base/paths.h"
#include "base/printers.h"

namespace kvr::cli {

// Runs the program with the arguments after its name. The program's folder is the one the
// window program would use (AppPaths::locate): the --folder option's, beside `executableDir` in a
// portable copy, or the user's data folder when installed (`installedRelative` names the
// installed files from `executableDir`). `printers` are the system's (SystemPrinters), whose
// default a first detection writes into the settings. A folder that holds data but cannot be
// written (`canWrite`, AppPaths::locate) is consulted: the search, the report and the user list
// read it, and the commands that talk to the unit or write the folder are refused, saying so.
// Returns the exit code (arguments.h).
int run(const QStringList& args, const QString& executableDir, const QString& installedRelative,
        const PrinterList& printers, const WriteProbe& canWrite = canWriteIn);

// Whether the command of `args` draws pages (a report), and so needs Qt's GUI module with its
// fonts; the other commands run on Qt Core alone.
bool drawsPages(const QStringList& args);

}  // namespace kvr::cli
