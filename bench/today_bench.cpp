// Figures of the last-events window over day files of 1,000, 10,000 and 50,000 events: the cost
// of a refresh tick with nothing new (the window's idle state, once a second), the cost of a
// fill after an event arrives with 25 and 1,000 rows, and the rows held. The idle tick and the
// fills must not grow with the day; the whole-day read that a naive tick would do is printed
// beside them for scale. Runs on the offscreen platform unless a display is given.

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "operations/avvio.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "base/ui/qtprinters.h"
#include "db/database.h"
#include "events/eventday.h"
#include "events/todayevents.h"
#include "events/ui/frmeventiodierni.h"
#include "link/unitlink.h"
#include "link/unitstate.h"
#include "must.h"
#include "yearofevents.h"

using namespace kvr;
using kvr::bench::must;

namespace {

const QString kDay = QStringLiteral("05-12-2026");

double us(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e3;
}

EventRow event(int k, int ofDay) {
    const int second = int(qint64(k) * 86399 / std::max(ofDay, 1));
    return {QStringLiteral("%1").arg(k % 500 + 1, 4, 10, QLatin1Char('0')),
            QStringLiteral("05/12/2026"),
            QTime(0, 0).addSecs(second).toString(QStringLiteral("HH:mm:ss")),
            k % 17 == 0 ? QStringLiteral("X") : QStringLiteral(" "),
            k % 17 == 0 ? QString() : QString(QChar(u'A' + k % 4)),
            k % 17 == 0 ? QString() : (k % 5 == 0 ? QStringLiteral("X") : QStringLiteral(" ")),
            QStringLiteral("20261205")};
}

// What the rows occupy: the texts (UTF-16 plus their headers) and the row structs.
qint64 bytesHeld(const std::vector<TodayRow>& rows) {
    qint64 bytes = qint64(rows.capacity() * sizeof(TodayRow));
    for (const TodayRow& r : rows)
        for (const QString* s : {&r.numero, &r.numUte, &r.nominativo, &r.dataOra, &r.informazione})
            bytes += s->capacity() * 2 + 24;
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("%-8s %12s %12s %12s %12s %12s %10s %10s %14s\n", "events", "idle tick",
                "window idle", "fill 25", "fill 1000", "window 1000", "rows 25", "rows 1000",
                "whole-day read");
    for (const int events : {1000, 10000, 50000}) {
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        ProgramState stato;
        must(Avvio(paths, kItaliano, Lingua(), stato));
        const DbKey& key = stato.key();
        bench::addUsers(paths, key, 500);
        Status s;
        auto day = EventDay::open(paths, key, kDay, &s);
        must(day->begin());
        for (int k = 0; k < events; ++k) must(day->append(event(k, events)));
        must(day->commit());
        int next = events;
        // Events that arrive while the window is open: the last second of the day, one commit
        // each, through the storage's own connection.
        auto arrive = [&] {
            must(day->append(event(next, next)));
            ++next;
        };

        TodayEvents today(paths, key);
        must(today.open(kDay));
        today.setRowCount(25);
        today.refresh();

        constexpr int kTicks = 5000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kTicks; ++i) today.refresh();
        const double idle = us(t) / kTicks;

        constexpr int kArrivals = 100;
        auto fillCost = [&](TodayEvents& m) {
            double total = 0;
            for (int i = 0; i < kArrivals; ++i) {
                arrive();
                QElapsedTimer f;
                f.start();
                m.refresh();
                total += us(f);
            }
            return total / kArrivals;
        };
        const double fill25 = fillCost(today);
        const qint64 held25 = bytesHeld(today.rows());
        today.setRowCount(1000);
        today.refresh();
        const double fill1000 = fillCost(today);
        const qint64 held1000 = bytesHeld(today.rows());
        today.close();

        // The window itself: its timer's tick, grid repaint included.
        QtPrinters printers;
        const auto link = UnitLink::threaded(PortMap::load(paths));
        QtMessages messaggi;
        UnitState unita;
        Environment env{paths,          stato.imp,
                     stato.key(), *link,
                     unita,          messaggi,
                     printers,       [] { return QDateTime(QDate(2026, 12, 5), QTime(23, 59)); }};
        double windowIdle = 0, window1000 = 0;
        {
            FrmEventiOdierni w(env);
            w.resize(w.sizeHint());
            w.show();
            w.setRowCount(1000);
            w.tmrLoad_Timer();
            QApplication::processEvents();
            t.restart();
            for (int i = 0; i < kTicks; ++i) w.tmrRefresh_Timer();
            windowIdle = us(t) / kTicks;
            for (int i = 0; i < kArrivals; ++i) {
                arrive();
                QElapsedTimer f;
                f.start();
                w.tmrRefresh_Timer();
                QApplication::processEvents();  // the repaint of the visible rows
                window1000 += us(f);
            }
            window1000 /= kArrivals;
            w.close();
        }

        // For scale: the whole day read in order, as a tick that re-read the day would.
        t.restart();
        {
            Status rs;
            auto db = Database::OpenDatabase(paths.path(dayFilePath(kDay)), key, &rs);
            auto all =
                db->OpenRecordset({QStringLiteral("SELECT * FROM Eventi ORDER BY Data, Ora")},
                                  RecordsetType::Snapshot, &rs);
            all->MoveLast();
        }
        const double whole = us(t);

        std::printf(
            "%-8d %9.1f us %9.1f us %9.1f us %9.1f us %9.1f us %7.1f KB %7.1f KB %11.1f ms\n",
            events, idle, windowIdle, fill25, fill1000, window1000, held25 / 1024.0,
            held1000 / 1024.0, whole / 1e3);
        std::fflush(stdout);
    }
    std::printf(
        "idle tick: the window's refresh with nothing new (goal: about 1 ms at most, flat)\n"
        "fill N: the refresh after one new event with N rows; window 1000 adds the grid's "
        "repaint\nrows N: the rows held for the grid (they never depend on the day)\n");
    return 0;
}
