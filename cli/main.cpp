// kvr220-cli: the command-line companion of the window program (cli/program.h). Its default
// program folder is the folder of this executable, as for the window program.

#include <QCoreApplication>

#include "cli/program.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("kvr220-cli"));
    return kvr::cli::run(app.arguments().mid(1), QCoreApplication::applicationDirPath());
}
