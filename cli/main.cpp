// kvr220-cli: the command-line companion of the window program (cli/program.h). It keeps its
// settings and data where the window program does: beside it in a portable copy, in the user's
// data folder when installed, or in the --folder given.
//
// A report draws its pages with Qt's GUI module, whose fonts need a QGuiApplication; it runs on
// the offscreen platform, so that it works where there is no screen (a service, cron, ssh). The
// other commands keep to a QCoreApplication: the capture service stays small.

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

#include "cli/program.h"

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt warns that a user without a login session (a service's, cron's) has no runtime folder;
// the offscreen platform needs none, and a script's standard error is kept for what failed.
void withoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context,
                                 const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    if (kvr::cli::drawsPages(args)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qtHandler = qInstallMessageHandler(withoutRuntimeFolderWarning);
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    app->setApplicationName(QStringLiteral("kvr220-cli"));
    const kvr::SystemPrinters printers;
    return kvr::cli::run(app->arguments().mid(1), QCoreApplication::applicationDirPath(),
                         QStringLiteral(KVR_INSTALLED_DATA), printers);
}
