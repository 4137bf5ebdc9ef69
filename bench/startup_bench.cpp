// Time from the start of the program to its main window on screen (the start routine, the
// templates and registry of a first run, the window itself), without the three seconds the
// splash stays up. Runs on the offscreen platform unless a display is given.

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "operations/avvio.h"
#include "app/ui/mdiform1.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "base/ui/qtprinters.h"
#include "link/unitlink.h"
#include "link/unitstate.h"
#include "must.h"

using namespace kvr;
using kvr::bench::must;

int main(int argc, char** argv) {
    QElapsedTimer total;
    total.start();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double appMs = total.nsecsElapsed() / 1e6;

    for (const bool firstRun : {true, false}) {
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        if (!firstRun) QFile(dir.filePath(QStringLiteral("Impost.stp"))).open(QIODevice::WriteOnly);
        QElapsedTimer t;
        t.start();
        ProgramState stato;
        must(Avvio(paths, LinguaDiSistema(), Lingua(), stato));
        const double avvioMs = t.nsecsElapsed() / 1e6;
        QtPrinters printers;
        const auto link = UnitLink::threaded(PortMap::load(paths));
        UnitState unita;
        QtMessages messaggi;
        Environment env{paths, stato.imp, stato.key(), *link, unita, messaggi, printers};
        MDIForm1 window(env, stato);
        window.show();
        QApplication::processEvents();
        const double shownMs = t.nsecsElapsed() / 1e6;
        std::printf("%s: start routine %6.1f ms, main window shown %6.1f ms\n",
                    firstRun ? "first run " : "later run ", avvioMs, shownMs);
    }
    std::printf("application object                    %6.1f ms\n", appMs);
    std::printf("goal: main window within 1000 ms of the start\n");
    std::fflush(stdout);
    return 0;
}
