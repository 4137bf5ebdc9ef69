// The program: prepares the data folder and reads the settings (the start routine), then shows
// the main window, which does the rest. Where the settings and the data live is AppPaths::locate's
// choice: beside this executable, the user's data folder, or the --folder option's; and whether a
// folder that cannot be written is only consulted.

#include <QApplication>
#include <QMessageBox>
#include <QPrinterInfo>

#include <cstdio>

#include "operations/avvio.h"
#include "app/commandline.h"
#include "app/ui/mdiform1.h"
#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/portlock.h"
#include "base/ui/artwork.h"
#include "base/ui/messages.h"
#include "base/ui/qtprinters.h"
#include "link/unitlink.h"
#include "link/unitstate.h"
#include "link/wiretrace.h"

using namespace kvr;

namespace {

void print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version are answered in the system's language before anything needs a
    // display; the start routine loads the language of the settings.
    Lingua().CaricaLingua(LinguaDiSistema());
    {
        QStringList raw;
        for (int i = 0; i < argc; ++i) raw.append(QString::fromLocal8Bit(argv[i]));
        const CommandLine early = parseCommandLine(raw);
        if (early.help) {
            print(stdout, commandLineHelp());
            return 0;
        }
        if (early.version) {
            print(stdout, QStringLiteral("kvr220 ") + kVersione + QLatin1Char('\n'));
            return 0;
        }
    }
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KVR220"));
    app.setWindowIcon(artwork::programIcon());
    const CommandLine line = parseCommandLine(app.arguments());
    if (!line.error.isEmpty()) {
        print(stderr, line.error + QLatin1Char('\n') + commandLineHelp());
        return 2;
    }
    const AppPaths paths = AppPaths::locate(QCoreApplication::applicationDirPath(), line.folder,
                                            QStringLiteral(KVR_INSTALLED_DATA));
    ProgramState stato;
    if (Status s = Avvio(paths, LinguaDiSistema(), Lingua(), stato); !s) {
        // The message is in the program's language and names the folder or file.
        QMessageBox::critical(nullptr, QStringLiteral("KVR220"), s.detail());
        return 1;
    }
    QtPrinters printers;
    (void)StampanteIniziale(paths, printers, stato);

    // One program at a time talks to the unit and writes the day files; when another one holds
    // them, the main window says who and this program runs without the unit. A folder opened
    // for consultation is neither locked nor traced: this program writes nothing there.
    PortLock lock(paths);
    if (!paths.consultation()) takePortLock(lock, stato);
    // A wire trace for support, when the settings ask for one.
    std::shared_ptr<WireTrace> trace;
    if (!paths.consultation() && stato.portUnavailable.isEmpty()) {
        Status traced;
        trace = traceFromSettings(paths, &traced);
        if (!traced) {
            QMessageBox::warning(
                nullptr, QStringLiteral("KVR220"),
                MessaggioPercorso(L(u"Impossibile scrivere il file:"), traced.file()));
        }
    }
    const std::unique_ptr<UnitLink> link = UnitLink::threaded(PortMap::load(paths), trace);
    UnitState unita;
    QtMessages messaggi;
    Environment env{paths, stato.imp, stato.key(), *link, unita, messaggi, printers};
    MDIForm1 window(env, stato);
    window.show();
    return app.exec();
}
