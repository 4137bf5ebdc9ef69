// The last-events window over a real program folder: its grid, its timers following events
// stored by another connection, the menu that opens it in the main window, and what it leaves
// behind when it closes.

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app/ui/mdiform1.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "db/database.h"
#include "events/eventday.h"
#include "events/ui/frmeventiodierni.h"
#include "link/unitlink.h"
#include "sim/simport.h"
#include "support/testenv.h"

using namespace kvr;

namespace {

// The day in day-month-year form; the day file's name below carries the same date, and the two
// must agree for the window to find the events.
const QString kDay = QStringLiteral("05-12-2026");
const QString kDayFile = QStringLiteral("\\Archivi\\Eventi_05-12-2026.kvr");

// Event k belongs to user numUte and is timed at 09:00:00 plus k seconds, so event(30).Ora is
// "09:00:30"; distinct, rising times let each grid row be traced to one event.
EventRow event(int k, const char* numUte = "0007") {
    return {QString::fromLatin1(numUte),
            QStringLiteral("05/12/2026"),
            QTime(9, 0).addSecs(k).toString(QStringLiteral("HH:mm:ss")),
            QStringLiteral(" "),
            QStringLiteral("B"),
            QStringLiteral(" "),
            QStringLiteral("20261205")};
}

// A program folder on 5 December 2026 with one registered user, and the services a window
// needs.
struct Bench : test::TestEnv {
    // 25 rows unless a test changes it. The registry gets user 0007, so the name column can show
    // "Rossi Mario" for the events stored below.
    Bench() {
        stato.imp.NumEvOd = 25;
        Status s;
        auto registry =
            Database::OpenDatabase(dir.path(u"\\Archivi\\Anagrafico.kvr"), stato.key(), &s);
        QVERIFY(
            registry->Execute({QStringLiteral("INSERT INTO Utenti (NumUte, UteAb, Cognome, Nome) "
                                              "VALUES ('0007', ' ', 'Rossi', 'Mario')")}));
    }
    // Stores events the way the live path does: its own connection, one commit per event.
    void store(int from, int to) {
        // The day is opened on the first store and kept open in `day`, so every later store goes
        // through the same separate connection.
        if (!day) {
            Status s;
            day = EventDay::open(dir.paths(), stato.key(), kDay, &s);
            QVERIFY2(day, qPrintable(s.detail()));
        }
        for (int k = from; k <= to; ++k) QVERIFY(day->append(event(k)));
    }
    // While the window is open its snapshot shows up as a work file in the folder; this is true
    // when any work file is there.
    bool snapshotExists() const { return !dir.workFiles().isEmpty(); }

    std::unique_ptr<EventDay> day;
};

// Reads a cell's display text through the model; a row past the filled ones gives an invalid index
// and so an empty string.
QString cell(const FrmEventiOdierni& w, int row, int column) {
    const QAbstractItemModel* m = w.flxgrdEventi->model();
    return m->index(row, column).data().toString();
}

// The grid's "Data - Ora" text for event k; timeOf(6) is "05/12/2026 - 09:00:06".
QString timeOf(int k) {
    return QStringLiteral("05/12/2026 - ") + event(k).Ora;
}

}  // namespace

class TodayWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    void opensWithABoldHeaderAndFillsItsRows() {
        Bench b;
        b.store(1, 30);
        FrmEventiOdierni w(*b.env);
        w.show();
        // Thirty events stored, 25 rows shown: the grid holds the last 25, events 6 to 30, so row
        // 0 shows event 6 while the N° column counts 1 to 25.
        w.setRowCount(25);
        QVERIFY(b.snapshotExists());
        QCOMPARE(w.windowTitle(), QStringLiteral("Ultimi Eventi"));

        const QAbstractItemModel* m = w.flxgrdEventi->model();
        const QStringList headers = {QStringLiteral("N°"), QStringLiteral("Utente"),
                                     QStringLiteral("Nominativo"), QStringLiteral("Data - Ora"),
                                     QStringLiteral("Informazione")};
        const int widths[] = {600, 800, 2500, 1800, 2500};
        QCOMPARE(m->columnCount(), 5);
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), headers[c]);
            QVERIFY(w.flxgrdEventi->horizontalHeader()->font().bold());
            // The widths are in twips, converted to pixels by twips(); each column must be at
            // least that wide.
            QVERIFY(w.flxgrdEventi->columnWidth(c) >= twips(&w, widths[c]));
        }

        // The first fill comes from the load timer, half a second after opening.
        QCOMPARE(m->rowCount(), 0);
        // QTRY keeps processing events for up to 2 seconds, long enough for the half-second load
        // timer to fire.
        QTRY_COMPARE_WITH_TIMEOUT(m->rowCount(), 25, 2000);
        QCOMPARE(cell(w, 0, 0), QStringLiteral("1"));
        QCOMPARE(cell(w, 0, 3), timeOf(6));
        QCOMPARE(cell(w, 24, 0), QStringLiteral("25"));
        QCOMPARE(cell(w, 24, 1), QStringLiteral("0007"));
        QCOMPARE(cell(w, 24, 2), QStringLiteral("Rossi Mario"));
        QCOMPARE(cell(w, 24, 3), timeOf(30));
        QCOMPARE(cell(w, 24, 4), QStringLiteral("CANALE B"));
        // The date and time are never cut short, whatever the screen's font.
        QVERIFY(w.flxgrdEventi->fontMetrics().horizontalAdvance(cell(w, 24, 3)) <
                w.flxgrdEventi->columnWidth(3));
        const auto alignment = [&](int c) {
            return m->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        };
        QCOMPARE(alignment(0), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(alignment(2), Qt::AlignLeft | Qt::AlignVCenter);
        // After the first fill the refresh timer keeps running and the load timer has stopped.
        QVERIFY(w.tmrRefresh.isActive());
        QVERIFY(!w.tmrLoad.isActive());
    }

    void followsEventsStoredWhileItIsOpen() {
        Bench b;
        b.store(1, 10);
        FrmEventiOdierni w(*b.env);
        w.show();
        w.setRowCount(25);
        // Calling the load timer's slot directly fills the grid at once: 10 events fill rows 0 to
        // 9 and row 10 stays empty.
        w.tmrLoad_Timer();
        QCOMPARE(cell(w, 9, 3), timeOf(10));
        QVERIFY(cell(w, 10, 3).isEmpty());

        // A tick with nothing new leaves the grid alone and comes back a second later.
        QSignalSpy rewrites(w.flxgrdEventi->model(), &QAbstractItemModel::dataChanged);
        w.tmrRefresh_Timer();
        QCOMPARE(rewrites.count(), 0);
        QCOMPARE(w.tmrRefresh.interval(), 1000);
        QVERIFY(w.tmrRefresh.isActive());

        // The running timer picks up an event stored through the live path's connection.
        b.store(11, 11);
        // The wait of 2.5 seconds is longer than the 1-second refresh interval, so the timer has
        // at least one chance to pick up event 11; exactly one rewrite must follow.
        QTRY_COMPARE_WITH_TIMEOUT(cell(w, 10, 3), timeOf(11), 2500);
        QCOMPARE(cell(w, 10, 0), QStringLiteral("11"));
        QCOMPARE(rewrites.count(), 1);

        // Past the row count every row moves up by one.
        b.store(12, 26);
        w.tmrRefresh_Timer();
        QCOMPARE(cell(w, 0, 3), timeOf(2));
        QCOMPARE(cell(w, 24, 3), timeOf(26));
        b.store(27, 27);
        w.tmrRefresh_Timer();
        QCOMPARE(cell(w, 0, 3), timeOf(3));
        QCOMPARE(cell(w, 23, 3), timeOf(26));
        QCOMPARE(cell(w, 24, 3), timeOf(27));
    }

    void theMenuOpensOneWindowInTheMdiAreaAndClosingDeletesTheSnapshot() {
        Bench b;
        b.store(1, 3);
        // The row count is set before the main window is built, and the window it opens must take
        // 40 rows from it.
        b.stato.imp.NumEvOd = 40;
        MDIForm1 main(*b.env, b.stato);
        main.tmrShow.stop();  // no start-up detection here, and not shown: no splash
        auto* area = main.findChild<QMdiArea*>(QStringLiteral("mdiArea"));
        QVERIFY(area);

        // The second trigger must not open a second window.
        main.mnuEventiOdierni->trigger();
        main.mnuEventiOdierni->trigger();
        QCOMPARE(area->subWindowList().size(), 1);
        QMdiSubWindow* sub = area->subWindowList().first();
        auto* w = qobject_cast<FrmEventiOdierni*>(sub->widget());
        QVERIFY(w);
        QVERIFY(w->isVisibleTo(&main));
        QCOMPARE(w->NumRighe(), 40);
        // The subwindow sits 100 twips from the top of the main window, centred horizontally.
        QCOMPARE(sub->y(), twips(&main, 100));
        QCOMPARE(sub->x(), (main.width() - sub->width()) / 2);
        QVERIFY(b.snapshotExists());

        w->tmrLoad_Timer();
        // The model has 40 rows even though only 3 events are stored; rows past the events stay
        // empty.
        QCOMPARE(w->flxgrdEventi->model()->rowCount(), 40);
        QCOMPARE(cell(*w, 2, 3), timeOf(3));

        w->cmdChiudi->click();
        // QTRY waits because the subwindow is removed from the area only after its closing is
        // processed.
        QTRY_COMPARE(area->subWindowList().size(), 0);
        QVERIFY(!b.snapshotExists());
        // Closing removes the snapshot but leaves the day file and its events in place.
        QCOMPARE(b.dir.readFile(kDayFile).isEmpty(), false);

        // Opened again after closing: a new window.
        main.mnuEventiOdierni->trigger();
        QCOMPARE(area->subWindowList().size(), 1);
        QVERIFY(b.snapshotExists());
    }

    // An empty content means no day file is written at all; 4096 bytes of 'x' stand for a damaged
    // file, which must be reported.
    void aDayFileThatCannotBeShownLeavesOnlyTheHeader_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no day file
        QTest::addColumn<bool>("reported");
        QTest::newRow("missing") << QByteArray() << false;
        QByteArray garbage(4096, 'x');
        QTest::newRow("damaged") << garbage << true;
    }
    void aDayFileThatCannotBeShownLeavesOnlyTheHeader() {
        QFETCH(QByteArray, content);
        QFETCH(bool, reported);
        Bench b;
        if (!content.isEmpty()) b.dir.writeFile(kDayFile, content);
        {
            FrmEventiOdierni w(*b.env);
            w.show();
            w.setRowCount(25);
            // When the day file cannot be shown, neither timer is started and the grid keeps only
            // its header.
            QVERIFY(!w.tmrLoad.isActive());
            QVERIFY(!w.tmrRefresh.isActive());
            QCOMPARE(w.flxgrdEventi->model()->rowCount(), 0);
            QCOMPARE(b.messages.shown.size(), reported ? 1 : 0);
            if (reported) {
                QCOMPARE(b.messages.shown[0].icon, Icon::Critical);
                QVERIFY2(b.messages.shown[0].text.contains(b.dir.path(kDayFile)),
                         qPrintable(b.messages.shown[0].text));
            }
            QVERIFY(b.snapshotExists());
            w.cmdChiudi->click();
            QVERIFY(!b.snapshotExists());
        }
        // A missing day file must not be created, and a damaged one must be left byte for byte as
        // it was.
        QCOMPARE(QFileInfo::exists(b.dir.path(kDayFile)), !content.isEmpty());
        if (!content.isEmpty()) QCOMPARE(b.dir.readFile(kDayFile), content);
    }
};

// Runs every private slot of TodayWindowTest; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TodayWindowTest)
#include "today_test.moc"
