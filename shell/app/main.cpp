// The program: prepares the data folder and the settings (the start routine), then shows the
// main window. The program's folder is the folder of this executable.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>

#include "shell/avvio.h"
#include "shell/lingua.h"

using namespace kvr;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const AppPaths paths(QCoreApplication::applicationDirPath());
    StatoProgramma stato;
    if (Status s = Avvio(paths, LinguaDiSistema(), Lingua(), stato); !s) {
        QMessageBox::critical(nullptr, QStringLiteral("KVR220"), s.detail());
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(L(u"Visualizzatore di eventi per KVR220") + QStringLiteral(" - V1.10"));
    auto* banner = new QLabel(Lingua().banner());
    banner->setAlignment(Qt::AlignCenter);
    window.statusBar()->addWidget(banner, 1);
    window.showMaximized();
    return app.exec();
}
