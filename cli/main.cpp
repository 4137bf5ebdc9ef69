// kvr220-cli: the command-line companion of the window program (cli/program.h). Its default
// program folder is the folder of this executable, as for the window program.
//
// A report draws its pages with Qt's GUI module, whose fonts need a QGuiApplication; it runs on
// the offscreen platform, so that it works where there is no screen (a service, cron, ssh). The
// other commands keep to a QCoreApplication: the capture service stays small.

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

#include "cli/program.h"

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    if (kvr::cli::drawsPages(args)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    app->setApplicationName(QStringLiteral("kvr220-cli"));
    return kvr::cli::run(app->arguments().mid(1), QCoreApplication::applicationDirPath());
}
