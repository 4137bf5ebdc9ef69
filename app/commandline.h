#pragma once
// The window program's command line:
//   -h, --help          prints what the options are, and ends
//   -v, --version       prints the program's version, and ends
//   --folder <folder>   keeps the settings and the data in that folder (AppPaths::locate)
// --help and --version are answered before the application object exists, so that they need
// no display; the line is checked again once the application object has taken Qt's own options
// (-platform, -style, ...) out of it.

#include <QString>
#include <QStringList>

namespace kvr {

struct CommandLine {
    bool help = false;
    bool version = false;
    QString folder;
    // What is wrong with the line, in the program's language; empty when nothing is.
    QString error;
};

// `arguments` starts with the program's name.
CommandLine parseCommandLine(const QStringList& arguments);

// What --help prints, in the language loaded; --version prints "kvr220 <version>".
QString commandLineHelp();

}  // namespace kvr
