// Figures of the user list editor over registries of 1,000, 4,000 and 10,000 users: opening
// the window (working copy, the three queries, the first paint), a scroll through the whole
// grid a page at a time with every page painted, one typed cell written back (which re-runs
// both search lists), a pick in the surname box, and the reload after a user update. Runs on
// the offscreen platform unless a display is given.

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include "operations/avvio.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "base/ui/qtprinters.h"
#include "db/database.h"
#include "link/unitlink.h"
#include "link/unitstate.h"
#include "must.h"
#include "registry/registro.h"
#include "registry/ui/frmlstutenti.h"

using namespace kvr;
using kvr::bench::must;

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

const char* const kCognomi[] = {"Rossi",   "Bianchi", "D'Angelo", "Esposito", "Romano",
                                "Colombo", "Ricci",   "Marino",   "Greco",    "Bruno"};
const char* const kNomi[] = {"Mario", "Anna", "Luca", "Giulia", "Paolo", "Sara", "Marco"};

void fill(const AppPaths& paths, const DbKey& key, int users) {
    Status s;
    auto db = Database::OpenDatabase(paths.path(kAnagrafico), key, &s);
    must(db->BeginTrans());
    for (int u = 1; u <= users; ++u) {
        must(db->Execute({QStringLiteral("INSERT INTO Utenti VALUES (?,?,?,?,?,?,?,?,?)"),
                          {QStringLiteral("%1").arg(u, 4, 10, QLatin1Char('0')),
                           u % 13 == 0 ? QStringLiteral("X") : QStringLiteral(" "),
                           QStringLiteral("X"), u % 2 ? QStringLiteral("X") : QStringLiteral(" "),
                           u % 3 ? QStringLiteral(" ") : QStringLiteral("X"), QStringLiteral(" "),
                           u % 10 == 9 ? QString()  // some users have no surname
                                       : QString::fromLatin1(kCognomi[u % 10]) + QString::number(u),
                           QString::fromLatin1(kNomi[u % 7]), QStringLiteral("nota %1").arg(u)}}));
    }
    must(db->CommitTrans());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("%-7s %10s %12s %9s %11s %11s %11s %10s\n", "users", "open", "full scroll", "pages",
                "per page", "cell write", "box pick", "reload");
    for (const int users : {1000, 4000, 10000}) {
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        ProgramState stato;
        must(Avvio(paths, kItaliano, Lingua(), stato));
        fill(paths, stato.key(), users);

        QtPrinters printers;
        const auto link = UnitLink::threaded(PortMap::load(paths));
        ScriptedMessages messaggi;  // nothing may stop the run with a message box
        UnitState unita;
        Environment env{paths, stato.imp, stato.key(), *link, unita, messaggi, printers};

        // Opening: the working copy, the grid's and both lists' queries, and the first paint.
        QElapsedTimer t;
        t.start();
        auto* w = new FrmLstUtenti(env);
        w->resize(w->sizeHint());
        w->show();
        w->dbgrdDati->viewport()->repaint();
        QApplication::processEvents();
        const double open = ms(t);

        // A scroll through every row, each page painted as the operator would see it.
        QScrollBar* bar = w->dbgrdDati->verticalScrollBar();
        int pages = 0;
        t.restart();
        for (int v = 0;; v += bar->pageStep()) {
            bar->setValue(std::min(v, bar->maximum()));
            w->dbgrdDati->viewport()->repaint();
            ++pages;
            if (v >= bar->maximum()) break;
        }
        const double scroll = ms(t);
        const int lastShown = w->dbgrdDati->rowAt(w->dbgrdDati->viewport()->height() - 1) < 0
                                  ? w->dbgrdDati->model()->rowCount() - 1
                                  : w->dbgrdDati->rowAt(w->dbgrdDati->viewport()->height() - 1);
        if (lastShown != users - 1) std::printf("scroll ended at row %d of %d\n", lastShown, users);

        // One typed surname written to the working copy; the lists follow it.
        constexpr int kWrites = 20;
        t.restart();
        for (int i = 0; i < kWrites; ++i) {
            const QModelIndex cell =
                w->dbgrdDati->model()->index(i * (users / kWrites), FrmLstUtenti::Colonna::Cognome);
            w->dbgrdDati->model()->setData(cell, QStringLiteral("Nuovo%1").arg(i));
        }
        const double write = ms(t) / kWrites;

        // A surname picked: the name box follows and the grid moves.
        constexpr int kPicks = 50;
        t.restart();
        for (int i = 0; i < kPicks; ++i) {
            w->dbcmbCognome->setCurrentIndex((i * 7919) % w->dbcmbCognome->count());
            w->dbgrdDati->viewport()->repaint();
        }
        const double pick = ms(t) / kPicks;

        // The reload after the user update has rewritten the table.
        t.restart();
        w->reloadData();
        w->dbgrdDati->viewport()->repaint();
        const double reload = ms(t);

        std::printf("%-7d %7.1f ms %9.1f ms %9d %8.2f ms %8.2f ms %8.2f ms %7.1f ms\n", users, open,
                    scroll, pages, scroll / pages, write, pick, reload);
        std::fflush(stdout);
        delete w;  // discards the working copy
    }
    std::printf(
        "open: the window up to its first paint (goal: under 500 ms at 10,000 users)\n"
        "full scroll: every page of the grid painted, top to bottom\n"
        "cell write: one typed cell written back, both search lists re-run\n"
        "box pick: a surname picked, the name box and the grid follow\n"
        "reload: the grid and both lists after the user update\n");
    return 0;
}
