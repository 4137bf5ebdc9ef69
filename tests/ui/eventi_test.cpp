// The event search window over a real program folder: its captions in each language, the three
// user lists bound together, the checks of the criteria with focus and selection, the search on
// its own thread with its progress window and ANNULLA, the export with its questions, and the
// files it leaves behind when it closes.

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QtTest>
#include <cerrno>

#include "app/ui/mdiform1.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "base/ui/stampareport.h"
#include "db/database.h"
#include "events/eventexport.h"
#include "events/resultgridmodel.h"
#include "events/searchresult.h"
#include "events/ui/frmeventi.h"
#include "events/ui/frmricercapr.h"
#include "events/userdirectory.h"
#include "support/eventfiles.h"
#include "support/testenv.h"

using namespace kvr;

namespace {

// Must be the same day as the environment's `now`: the window's default dates and the grid's last
// rows, which come from Bench::day(0), are compared with this text.
const QString kDay = QStringLiteral("05/12/2026");  // the test PC's date

// A program folder with three registered users and the events of `days` days up to the PC's
// date, `perDay` events each, one every ten seconds from 06:00:00.
struct Bench : test::TestEnv {
    // Registers the users first, then writes the days. With the defaults (3, 4), the days day(2),
    // day(1) and day(0) each get 0001 at 06:00:00, 0002 at 06:00:10, 0003 at 06:00:20 and 0001 at
    // 06:00:30.
    Bench(int days = 3, int perDay = 4) {
        // Two users share the surname Rossi, so the surname list holds a repeated text. The third
        // has an empty first name. A failing QVERIFY returns out of the constructor, leaving the
        // remaining setup undone and the test failed.
        for (const auto& [num, cognome, nome] :
             {std::tuple{"0001", "Rossi", "Anna"}, std::tuple{"0002", "Rossi", "Bruno"},
              std::tuple{"0003", "D'Angelo", ""}})
            QVERIFY(test::addUser(dir.paths(), stato.key(), QString::fromUtf8(num),
                                  QString::fromUtf8(cognome), QString::fromUtf8(nome)));
        // One list of events, written unchanged for every day.
        std::vector<test::StoredEvent> events;
        // The user number cycles through 0001, 0002 and 0003 by k % 3 + 1, padded to four digits.
        // The time steps by ten seconds. For example, k = 4 gives "0002" at 06:00:40.
        for (int k = 0; k < perDay; ++k)
            events.push_back({QStringLiteral("%1").arg(k % 3 + 1, 4, 10, QLatin1Char('0')),
                              QTime(6, 0).addSecs(10 * k).toString(QStringLiteral("HH:mm:ss"))});
        // Oldest day first, so the PC's own day, day(0), is written last.
        for (int d = days - 1; d >= 0; --d)
            QVERIFY(test::writeDay(dir.paths(), stato.key(), day(d), events));
    }
    // The date `back` days before the PC's.
    QString day(int back) const {
        // Written as dd/MM/yyyy, the form the date boxes and the grid's date column (column 6)
        // show, so results can be compared as text.
        return now.date().addDays(-back).toString(QStringLiteral("dd/MM/yyyy"));
    }
};

// Reads a cell through the grid's model with the display role. The tests use column 0 for the
// number, 1 for the surname, 6 for the date and 7 for the time.
QString cell(const FrmEventi& w, int row, int column) {
    return w.dbgrdDati->model()->index(row, column).data().toString();
}

// Runs a search from the window's boxes and waits for its end.
void search(FrmEventi& w) {
    // The search runs on its own thread, so the grid is filled only once waitForJob returns.
    w.cmdRicerca->click();
    w.waitForJob();
}

}  // namespace

// Each slot builds its own Bench, and with it a fresh program folder, so no slot sees another's
// work files or results.
class EventSearchWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // The language is reset before and after every slot, so a data row that switches language
    // cannot leak into the next slot, whose expected messages are Italian.
    void init() { Lingua().CaricaLingua(kItaliano); }
    void cleanup() { Lingua().CaricaLingua(kItaliano); }

    // Each row gives a language and the six captions expected in it. The French headers are taken
    // from the built-in table, with column 5 built as the "CH" entry, a space, then the
    // "Disabilitato" entry, like "CH Disabled".
    void opensInTheLanguageWithItsInitialValues_data() {
        QTest::addColumn<int>("lingua");
        QTest::addColumn<QStringList>("texts");  // title, frame, first label, a filter, 2 headers
        QTest::newRow("it") << kItaliano << QStringList{"Ricerca Eventi", "Parametri di ricerca",
                                                        "Dalla data:",    "Solo disabilitati",
                                                        "Numero Utente",  "CH Disabilitato"};
        const auto fr = [](QStringView key) {
            return TabellaLingua::incorporata().text(key, kFrancese);
        };
        QTest::newRow("fr") << kFrancese
                            << QStringList{
                                   "Recherche événements", "Paramètres de recherche",
                                   "Du:",                  "Seulement désactivés",
                                   fr(u"Numero Utente"),   fr(u"CH") + u' ' + fr(u"Disabilitato")};
        QTest::newRow("en") << kInglese << QStringList{"Event Search", "Search parameters",
                                                       "From date:",   "Disabled only",
                                                       "User Number",  "CH Disabled"};
    }
    void opensInTheLanguageWithItsInitialValues() {
        QFETCH(int, lingua);
        QFETCH(QStringList, texts);
        Bench b;
        // The language is loaded after the Bench but before the window is built, because the
        // captions are read from it at construction.
        Lingua().CaricaLingua(lingua);
        FrmEventi w(*b.env);
        QCOMPARE(w.windowTitle(), texts[0]);
        QCOMPARE(w.FrameRic->title(), texts[1]);
        QCOMPARE(w.lblDataOrig->text(), texts[2]);
        QCOMPARE(w.cmbCanali->itemText(2), texts[3]);
        QCOMPARE(w.dbgrdDati->model()->headerData(0, Qt::Horizontal).toString(), texts[4]);
        QCOMPARE(w.dbgrdDati->model()->headerData(5, Qt::Horizontal).toString(), texts[5]);
        // Eight columns, of which column 5 is the one headed "CH Disabled".
        QCOMPARE(w.dbgrdDati->model()->columnCount(), 8);
        QVERIFY(w.dbgrdDati->horizontalHeader()->font().bold());

        // The dates default to the PC's day and the times to 06:00:00–23:00:00, so a search with
        // the defaults finds the four events of day(0).
        QCOMPARE(w.txtDataOrig->text(), kDay);
        QCOMPARE(w.txtDataFine->text(), kDay);
        QCOMPARE(w.txtOraIn->text(), QStringLiteral("06:00:00"));
        QCOMPARE(w.txtOraFine->text(), QStringLiteral("23:00:00"));
        QCOMPARE(w.cmbUtenti->currentIndex(), 0);
        QCOMPARE(w.cmbCanali->currentIndex(), 0);
        for (QComboBox* box : {w.dbcmbNumUte, w.dbcmbCognome, w.dbcmbNome})
            QVERIFY(box->currentText().isEmpty());
        // One entry for each of the three registered users.
        QCOMPARE(w.dbcmbNumUte->count(), 3);
        QCOMPARE(w.dbgrdDati->model()->rowCount(), 0);
        // Every field has its label; every button its access key.
        for (QLabel* l : w.findChildren<QLabel*>()) QVERIFY2(l->buddy(), qPrintable(l->text()));
        for (QPushButton* p : w.findChildren<QPushButton*>())
            QVERIFY2(p->text().contains(u'&'), qPrintable(p->text()));
        // Its registry snapshot and result file, work files of its own.
        QVERIFY(QFileInfo::exists(w.users().snapshotFile()));
        QVERIFY(QFileInfo::exists(w.resultFile()));
        // At this point the snapshot and the result file must be the only work files in the
        // folder.
        QCOMPARE(b.dir.workFiles().size(), 2);
    }

    void theMenuOpensOneWindowAndClosingRemovesItsFiles() {
        Bench b;
        MDIForm1 main(*b.env, b.stato);
        main.tmrShow.stop();
        auto* area = main.findChild<QMdiArea*>(QStringLiteral("mdiArea"));
        // The second trigger brings the open window forward rather than opening another, so the
        // count stays 1.
        main.mnuEventi->trigger();
        main.mnuEventi->trigger();
        QCOMPARE(area->subWindowList().size(), 1);
        QMdiSubWindow* sub = area->subWindowList().first();
        auto* w = qobject_cast<FrmEventi*>(sub->widget());
        QVERIFY(w);
        // Placed 100 twips from the top and centred across the main window, but never left of 0. A
        // 1000-pixel main window and an 800-pixel sub-window give x = 100. A sub-window wider than
        // the main one gives 0.
        QCOMPARE(sub->y(), twips(&main, 100));
        QCOMPARE(sub->x(), std::max(0, (main.width() - sub->width()) / 2));
        // From day(2) up to today: 3 days × 4 events = 12 rows.
        w->txtDataOrig->setText(b.day(2));
        search(*w);
        QCOMPARE(w->dbgrdDati->model()->rowCount(), 12);

        w->cmdChiudi->click();
        // The sub-window goes away through the event loop, so the count is polled rather than read
        // at once.
        QTRY_COMPARE(area->subWindowList().size(), 0);
        // Both work files, the snapshot and the result, are removed when the window closes.
        QCOMPARE(b.dir.workFiles(), QStringList());
        // After a close, the menu opens a new window again.
        main.mnuEventi->trigger();
        QCOMPARE(area->subWindowList().size(), 1);
    }

    void theThreeListsAlwaysShowTheSameUser() {
        Bench b;
        FrmEventi w(*b.env);
        // Reads the three lists' texts together, so each step checks that they agree.
        const auto shown = [&] {
            return QStringList{w.dbcmbNumUte->currentText(), w.dbcmbCognome->currentText(),
                               w.dbcmbNome->currentText()};
        };
        // The second of two users of one surname.
        QCOMPARE(w.dbcmbCognome->itemText(2), QStringLiteral("Rossi"));
        // The surname list keeps one entry per user, duplicates included. Choosing the second
        // Rossi must select Bruno, not the first Rossi found.
        w.dbcmbCognome->setCurrentIndex(2);
        QCOMPARE(shown(), QStringList({"0002", "Rossi", "Bruno"}));
        // A user without a first name empties the first-name list.
        w.dbcmbNumUte->setCurrentIndex(2);
        // Choosing user 0003 empties the first-name list's text rather than leaving Anna or Bruno
        // there.
        QCOMPARE(shown(), QStringList({"0003", "D'Angelo", ""}));
        w.dbcmbNome->setCurrentIndex(0);
        QCOMPARE(shown(), QStringList({"0001", "Rossi", "Anna"}));
        // Typed texts: a name with a quote, case not minded; a text that names nobody.
        w.dbcmbCognome->setEditText(QStringLiteral("d'angelo"));
        QCOMPARE(shown(), QStringList({"0003", "d'angelo", ""}));
        QCOMPARE(w.criteri().numUte, QStringLiteral("0003"));
        w.dbcmbCognome->setEditText(QStringLiteral("Verdi"));
        // A surname that matches nobody empties the other two lists and flags the criteria as
        // naming an unknown user, which is then refused when the search starts.
        QCOMPARE(shown(), QStringList({"", "Verdi", ""}));
        QVERIFY(w.criteri().nominativoIgnoto);
        w.dbcmbNumUte->setEditText(QStringLiteral("0002"));
        QCOMPARE(shown(), QStringList({"0002", "Rossi", "Bruno"}));
        // Clearing the number clears all three lists, and the criteria then carry no user number.
        w.dbcmbNumUte->setEditText(QString());
        QCOMPARE(shown(), QStringList({"", "", ""}));
        QVERIFY(w.criteri().numUte.isEmpty());
    }

    // Each row gives the box to change, the text typed, the expected message, and the widget that
    // must hold focus while the message is open.
    void aWrongCriterionIsSaidAndSelectedAndKeepsTheResult_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString date = QStringLiteral("Formato data non corretto! (gg/mm/aaaa)");
        const QString time = QStringLiteral("Formato ora non corretto! (hh:mm:ss)");
        // A one-digit day is refused; the date must be gg/mm/aaaa with two digits each.
        QTest::newRow("first date") << "txtDataOrig"
                                    << "1/12/2026" << date << "txtDataOrig";
        QTest::newRow("last date") << "txtDataFine"
                                   << "00/13/2004" << date << "txtDataFine";
        // Dates that look well formed but do not exist: 31 February, and 29 February in 2026, a
        // common year.
        QTest::newRow("a day February lacks") << "txtDataOrig"
                                              << "31/02/2026" << date << "txtDataOrig";
        QTest::newRow("29 February of a common year") << "txtDataFine"
                                                      << "29/02/2026" << date << "txtDataFine";
        // 24:00:00 is out of range. "2300:00" lacks a separator.
        QTest::newRow("start time") << "txtOraIn"
                                    << "24:00:00" << time << "txtOraIn";
        QTest::newRow("end time") << "txtOraFine"
                                  << "2300:00" << time << "txtOraFine";
        // The end set to 04/12/2026, a day before the default start. Focus goes to the first date
        // box, not the box that was edited. The times row works the same way, with 05:59:59
        // against the 06:00:00 start.
        QTest::newRow("reversed days")
            << "txtDataFine"
            << "04/12/2026"
            << "La data di partenza deve venire prima di quella di arrivo!"
            << "txtDataOrig";
        QTest::newRow("reversed times")
            << "txtOraFine"
            << "05:59:59"
            << "L'ora di partenza deve venire prima di quella di arrivo!"
            << "txtOraIn";
        // A user that is not in the registry leaves focus on RICERCA rather than moving it to a
        // list.
        QTest::newRow("unknown number") << "dbcmbNumUte"
                                        << "9999"
                                        << "Codice o nominativo non presente in anagrafica!"
                                        << "cmdRicerca";
        QTest::newRow("unknown surname") << "dbcmbCognome"
                                         << "Verdi"
                                         << "Codice o nominativo non presente in anagrafica!"
                                         << "cmdRicerca";
    }
    void aWrongCriterionIsSaidAndSelectedAndKeepsTheResult() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Bench b;
        FrmEventi w(*b.env);
        // The window is shown and made active so that the focus widget can be read while the
        // message is open.
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A first search with the defaults gives day(0)'s 4 rows. The refused search must leave
        // them in place.
        search(w);
        QCOMPARE(w.dbgrdDati->model()->rowCount(), 4);
        QWidget* field = w.findChild<QWidget*>(box);
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->setText(text);
        else
            static_cast<QComboBox*>(field)->setEditText(text);
        // Focus is moved to RICERCA first, so any other focus seen later must come from the
        // window's check.
        w.cmdRicerca->setFocus();
        QWidget* focused = nullptr;
        // Focus is recorded while the message box is open, because it may move once the box
        // closes.
        b.messages.whileOpen = [&](const auto&) { focused = QApplication::focusWidget(); };
        w.cmdRicerca->click();
        // A refused criterion starts no job.
        QVERIFY(!w.busy());
        QCOMPARE(b.messages.last(), message);
        QCOMPARE(b.messages.shown.last().icon, Icon::Exclamation);
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), focus);
        // The wrong text is fully selected, so typing replaces it.
        if (auto* line = qobject_cast<QLineEdit*>(focused))
            QCOMPARE(line->selectedText(), line->text());
        QCOMPARE(w.dbgrdDati->model()->rowCount(), 4);
    }

    void aSearchRunsOnItsOwnThreadBehindItsProgressWindow() {
        // 3 days × 6 events. User 0003 falls at 06:00:20 and 06:00:50 each day, so the filtered
        // result has 6 rows.
        Bench b(3, 6);
        FrmEventi w(*b.env);
        w.show();
        w.txtDataOrig->setText(b.day(2));
        // The surname list starts with D'Angelo, so the filter becomes user 0003.
        w.dbcmbCognome->setCurrentIndex(0);  // D'Angelo, 0003
        QSignalSpy ended(&w, &FrmEventi::lavoroConcluso);
        // Return in a criteria box starts the search just as RICERCA does.
        QTest::keyClick(w.txtDataOrig, Qt::Key_Return);  // as RICERCA
        FrmRicercapr* progress = w.progressWindow();
        QVERIFY(progress);
        QCOMPARE(progress->windowTitle(), QStringLiteral("Ricerca in corso"));
        QVERIFY(progress->isVisible());
        // The search's progress window offers ANNULLA; the export's hides it.
        QVERIFY(!progress->cmdAnnulla->isHidden());
        // The search window is disabled while the job runs and enabled again when lavoroConcluso
        // is emitted.
        QVERIFY(!w.isEnabled());
        QVERIFY(ended.wait(10000));
        QVERIFY(w.isEnabled());
        QVERIFY(!w.progressWindow());
        QVERIFY(b.messages.shown.isEmpty());
        QCOMPARE(w.dbgrdDati->model()->rowCount(), 6);
        // Row 0 is the earliest match: day(2) at 06:00:20.
        const QStringList first = {"0003", "D'Angelo", "", " ", "A", " ", b.day(2), "06:00:20"};
        for (int c = 0; c < 8; ++c) QCOMPARE(cell(w, 0, c), first[c]);
        // Row 5, the last, is the second match on the PC's own day.
        QCOMPARE(cell(w, 5, 6), kDay);
        // After the search, the first row is made current.
        QCOMPARE(w.dbgrdDati->currentIndex().row(), 0);
    }

    void annullaStopsTheSearchAndShowsWhatWasFound() {
        // Enough days that the search is still running when ANNULLA is pressed, once the
        // progress window has moved past the first day.
        constexpr int kDays = 80, kPerDay = 2000;
        Bench b(kDays, kPerDay);
        FrmEventi w(*b.env);
        w.show();
        w.txtDataOrig->setText(b.day(kDays - 1));
        w.cmdRicerca->click();
        // busy() is already true on return from the click, because the search runs on its own
        // thread.
        QVERIFY(w.busy());
        // The label texts seen before the search leaves the first day. The loop spins the event
        // loop in 5 ms slices until the label names a later day or the job ends.
        const QStringList started = {QStringLiteral("Giorno: "),
                                     QStringLiteral("Giorno: ") + b.day(kDays - 1)};
        while (w.busy() && started.contains(w.progressWindow()->lblGiorno->text()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // If the job has already ended, the test fails here instead of passing without testing
        // ANNULLA.
        QVERIFY(w.busy());
        w.progressWindow()->cmdAnnulla->click();
        w.waitForJob();
        QVERIFY(w.isEnabled());
        const int found = w.dbgrdDati->model()->rowCount();
        // At least the first full day (2000 rows) and fewer than all 160,000 rows: what was found
        // before ANNULLA is kept and shown.
        QVERIFY2(found >= kPerDay && found < kDays * kPerDay, qPrintable(QString::number(found)));
        // The rows kept start from the earliest day searched.
        QCOMPARE(cell(w, 0, 6), b.day(kDays - 1));
        QCOMPARE(cell(w, found - 1, 6).isEmpty(), false);
        QVERIFY(b.messages.shown.isEmpty());
    }

    void aDayThatCannotBeReadIsNamedAfterTheSearch() {
        Bench b;
        // The archive of the day before kDay, the middle one of the three written.
        const QString damaged = QStringLiteral("\\Archivi\\Eventi_04-12-2026.kvr");
        QFile::remove(b.dir.path(damaged));
        // 2048 bytes of 'x' replace the day's archive.
        b.dir.writeFile(damaged, QByteArray(2048, 'x'));
        FrmEventi w(*b.env);
        w.txtDataOrig->setText(b.day(2));
        search(w);
        // Only the two readable days are shown: 2 × 4 = 8 rows.
        QCOMPARE(w.dbgrdDati->model()->rowCount(), 8);
        // Exactly one critical message, naming the unreadable file by its full path.
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.shown[0].icon, Icon::Critical);
        QVERIFY2(b.messages.last().contains(b.dir.path(damaged)),
                 qPrintable(b.messages.last()));
        // The unreadable archive is left byte for byte as it was.
        QCOMPARE(b.dir.readFile(damaged), QByteArray(2048, 'x'));
    }

    // A heading sorts the grid by its column, then the other way, then back to time order;
    // the event that was current stays current, a new search keeps the order, and neither the
    // result file nor the printout (which follows the file) changes order.
    void aHeadingSortsTheGridButNotTheFileNorThePrintout() {
        // 2 days × 3 events, so each day holds 0001, 0002 and 0003 once.
        Bench b(2, 3);
        // The printer index and a single default printer are set, so the printout goes to the
        // recorded printer in b.printers.
        b.stato.imp.IndiceStampante = 0;
        b.printers.names = {QStringLiteral("Ufficio")};
        b.printers.systemDefault = QStringLiteral("Ufficio");
        FrmEventi w(*b.env);
        // Sized and exposed so that the header has the geometry the mouse clicks need.
        w.resize(w.sizeHint());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.txtDataOrig->setText(b.day(1));
        search(w);
        const auto numbers = [&w] {
            QStringList list;
            for (int r = 0; r < w.dbgrdDati->model()->rowCount(); ++r) list << cell(w, r, 0);
            return list.join(u' ');
        };
        const QString timeOrder = QStringLiteral("0001 0002 0003 0001 0002 0003");
        QCOMPARE(numbers(), timeOrder);
        // The result file's bytes, taken before sorting, must stay the same after every heading
        // click.
        const QByteArray file = b.dir.readFile(w.resultFile());
        // The first day's 0003 (D'Angelo) is the current event.
        w.dbgrdDati->setCurrentIndex(w.dbgrdDati->model()->index(2, 0));

        QHeaderView* header = w.dbgrdDati->horizontalHeader();
        // Clicks 4 pixels inside the section's left edge, halfway down the header.
        const auto clickHeading = [header](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 4,
                                     header->height() / 2));
        };
        // Column 1 is the surname. Rows of equal surname stay in time order both ways: ascending
        // puts the two D'Angelo rows first, and descending moves them last while the Rossi rows
        // keep 0001 0002 0001 0002. A third click restores time order.
        const struct {
            const char* what;
            QString numbers;
            // The first day's 0003 is row 0 after the ascending sort, row 4 after the descending
            // one (ahead of the second day's 0003 at row 5), and row 2 in time order.
            int current;  // the row of the first day's 0003
        } clicks[] = {
            {"surname", QStringLiteral("0003 0003 0001 0002 0001 0002"), 0},
            {"surname, the other way", QStringLiteral("0001 0002 0001 0002 0003 0003"), 4},
            {"time order again", timeOrder, 2},
        };
        for (const auto& c : clicks) {
            clickHeading(1);
            QCOMPARE(numbers(), c.numbers);
            QCOMPARE(w.dbgrdDati->currentIndex().row(), c.current);
            // The current row's date is still day(1), so the same event stayed current, not just
            // the same row number.
            QCOMPARE(cell(w, c.current, 6), b.day(1));
            QCOMPARE(b.dir.readFile(w.resultFile()), file);
        }

        // One more click restores the ascending surname order. The new search then keeps that
        // order and the sort indicator on column 1.
        clickHeading(1);
        search(w);
        QCOMPARE(numbers(), QStringLiteral("0003 0003 0001 0002 0001 0002"));
        QCOMPARE(header->sortIndicatorSection(), 1);

        w.cmdStampa->click();
        // Waits up to 20 seconds for the print jobs to finish.
        QVERIFY(QTest::qWaitFor([] { return stampeInCorso() == 0; }, 20000));
        QStringList printed;
        // The rows of the body, each starting with its user's number.
        for (const QString& line : b.printers.printed)
            if (line.startsWith(u"text ") && line.contains(u" 10 \""))
                printed << line.section(u'"', 1, 1).trimmed().left(4);
        QCOMPARE(printed.join(u' '), timeOrder);
    }

    void theGridReadsOnlyTheRowsItShows() {
        // A single day of 5000 events, all by the same three users in turn.
        Bench b(1, 5000);
        FrmEventi w(*b.env);
        w.resize(w.sizeHint());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        search(w);
        QCOMPARE(w.dbgrdDati->model()->rowCount(), 5000);
        // The view is laid out before the scroll and repainted after it, so the cells it reads are
        // those of the visible rows.
        QApplication::processEvents();
        w.dbgrdDati->scrollToBottom();
        QApplication::processEvents();
        // Event 4999 is 49,990 seconds after 06:00:00, at 19:53:10.
        QCOMPARE(cell(w, 4999, 7), QTime(6, 0).addSecs(49990).toString(QStringLiteral("HH:mm:ss")));
        // All 5000 rows are counted, yet no more than four pages of rows are read: enough for the
        // top, the bottom and the one cell read directly.
        QVERIFY2(w.gridModel().rowsRead() <= 4 * ResultGridModel::kPageRows,
                 qPrintable(QString::number(w.gridModel().rowsRead())));
    }

    // --- Export ----------------------------------------------------------------------------

    void anEmptyResultIsNotExported() {
        Bench b;
        FrmEventi w(*b.env);
        bool asked = false;
        // The file dialog is replaced by a stub that only records whether it was called.
        w.ComDial = [&](QWidget*, const QStringList&, int*) {
            asked = true;
            return QString();
        };
        w.cmdToExcel->click();
        // The informational message comes before any file dialog.
        QCOMPARE(b.messages.last(), QStringLiteral("Nessun evento disponibile"));
        QCOMPARE(b.messages.shown.last().icon, Icon::Information);
        QVERIFY(!asked);
    }

    void theExportAsksBeforeReplacingAndShowsItsProgress_data() {
        QTest::addColumn<QString>("name");     // typed in the dialog
        QTest::addColumn<int>("filter");       // chosen in the dialog
        QTest::addColumn<QString>("written");  // the file that must exist afterwards
        QTest::addColumn<bool>("existing");    // a file of that name is there before
        QTest::addColumn<bool>("replace");     // the answer to the question
        QTest::addColumn<QString>("caption");  // of the progress window as it opens
        // With filter 0, "out" gets .xlsx. Filter 1 gives .csv. A typed .CSV extension, in any
        // case, chooses CSV even with filter 0. Answering No leaves an empty caption: no export at
        // all.
        QTest::newRow("workbook") << "out" << 0 << "out.xlsx" << false << false
                                  << "Creazione file Excel";
        QTest::newRow("csv by the filter")
            << "out" << 1 << "out.csv" << false << false << "Esportazione in corso";
        QTest::newRow("csv by the name")
            << "out.CSV" << 0 << "out.CSV" << false << false << "Esportazione in corso";
        QTest::newRow("replaced") << "out.xlsx" << 0 << "out.xlsx" << true << true
                                  << "Creazione file Excel";
        QTest::newRow("kept") << "out.xlsx" << 0 << "out.xlsx" << true << false << QString();
    }
    void theExportAsksBeforeReplacingAndShowsItsProgress() {
        QFETCH(QString, name);
        QFETCH(int, filter);
        QFETCH(QString, written);
        QFETCH(bool, existing);
        QFETCH(bool, replace);
        QFETCH(QString, caption);
        Bench b;
        FrmEventi w(*b.env);
        w.show();
        search(w);
        // The folder and everything in it are removed at the end of each row.
        QTemporaryDir folder;
        const QString path = folder.filePath(written);
        const QByteArray old = "an older file";
        if (existing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        QStringList filters;
        // Records the filters offered and chooses one, as a user would in the dialog.
        w.ComDial = [&](QWidget*, const QStringList& offered, int* chosen) {
            filters = offered;
            *chosen = filter;
            return folder.filePath(name);
        };
        // An answer is queued only when a file already exists, because only then is the question
        // asked.
        if (existing) b.messages.answers << (replace ? Answer::Yes : Answer::No);
        w.cmdToExcel->click();
        QCOMPARE(filters, QStringList({"Cartella di lavoro Microsoft Excel (*.xlsx)",
                                       "Valori separati da virgole (*.csv)"}));
        if (existing) {
            QCOMPARE(b.messages.shown.size(), 1);
            // The question gives the path with native separators, then the question itself on a
            // new line.
            QCOMPARE(b.messages.last(), QStringLiteral("Il file '") +
                                              QDir::toNativeSeparators(path) +
                                              QStringLiteral("' esiste già!\r\nSovrascriverlo ?"));
            QCOMPARE(b.messages.shown[0].buttons, Buttons::YesNo);
        }
        // After a No, no job starts and the existing file keeps its old content.
        if (caption.isEmpty()) {
            QVERIFY(!w.busy());
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), old);
            return;
        }
        QVERIFY(w.busy());
        QVERIFY(!w.isEnabled());
        QCOMPARE(w.progressWindow()->windowTitle(), caption);
        // The export's progress window hides ANNULLA and counts records instead of days.
        QVERIFY(w.progressWindow()->cmdAnnulla->isHidden());
        QCOMPARE(w.progressWindow()->lblGiorno->text(), QStringLiteral("Record:"));
        w.waitForJob();
        QVERIFY(w.isEnabled());
        // A successful export shows no message of its own. Only the replace question, when there
        // was one, is counted.
        QCOMPARE(b.messages.shown.size(), existing ? 1 : 0);  // no message after success
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // A workbook starts with "PK", as a zip container does. The CSV starts with its heading
        // row.
        if (written.endsWith(u"xlsx"))
            QVERIFY(content.startsWith("PK"));
        else
            QVERIFY(content.startsWith("Numero Utente,"));
    }

    // A second search window, of this program or of a second copy on the same folder, searches
    // into a result of its own: the first one's grid, export and print keep showing the first
    // one's search, also after the second one has closed.
    void twoSearchWindowsKeepTheirOwnResults_data() {
        // An offset of 0 keeps the second window in the same process's work files. An offset of 1
        // makes it look like a second copy of the program on the same folder.
        QTest::addColumn<int>("ownerOffset");  // the second window's owner, from this process's
        QTest::newRow("two windows of one program") << 0;
        QTest::newRow("two programs") << 1;
    }
    void twoSearchWindowsKeepTheirOwnResults() {
        QFETCH(int, ownerOffset);
        Bench b;
        Environment secondProgram = *b.env;
        // A copy of the environment whose work-file owner is shifted by the offset.
        secondProgram.paths.setWorkFileOwner(b.env->paths.workFileOwner() + ownerOffset);
        auto first = std::make_unique<FrmEventi>(*b.env);
        first->txtDataOrig->setText(b.day(2));
        search(*first);
        QCOMPARE(first->dbgrdDati->model()->rowCount(), 12);
        {
            FrmEventi second(secondProgram);
            // Even with the same owner, each window has its own result file and snapshot.
            QVERIFY(second.resultFile() != first->resultFile());
            QVERIFY(second.users().snapshotFile() != first->users().snapshotFile());
            search(second);  // the PC's day only
            QCOMPARE(second.dbgrdDati->model()->rowCount(), 4);
            // Two work files per open window, and two again once the second window is destroyed.
            QCOMPARE(b.dir.workFiles().size(), 4);
        }
        QCOMPARE(b.dir.workFiles().size(), 2);

        QTemporaryDir folder;
        const QString csv = folder.filePath(QStringLiteral("first.csv"));
        first->ComDial = [&](QWidget*, const QStringList&, int* chosen) {
            *chosen = 1;
            return csv;
        };
        first->cmdToExcel->click();
        first->waitForJob();
        QVERIFY2(b.messages.shown.isEmpty(), qPrintable(b.messages.last()));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // 13 lines: the heading row, then the first window's 12 rows from three days, not the
        // second window's 4.
        QCOMPARE(f.readAll().count('\n'), 1 + 12);  // the headings, then the first one's rows

        // Destroying the first window removes its work files too, leaving none.
        first.reset();
        QCOMPARE(b.dir.workFiles(), QStringList());
    }

    // The file is named with the system's reason on the line after it, never called damaged.
    void aFailedExportSaysWhyAndEnablesTheWindow_data() {
        QTest::addColumn<QString>("name");
        // The "missing" folder does not exist inside the temporary folder, so opening the file
        // fails with ENOENT.
        QTest::newRow("workbook") << "missing/out.xlsx";
        QTest::newRow("csv") << "missing/out.csv";
    }
    void aFailedExportSaysWhyAndEnablesTheWindow() {
        QFETCH(QString, name);
        Bench b;
        FrmEventi w(*b.env);
        search(w);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        w.ComDial = [&](QWidget*, const QStringList&, int*) { return path; };
        w.cmdToExcel->click();
        w.waitForJob();
        QVERIFY(w.isEnabled());
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.shown[0].icon, Icon::Critical);
        // The message gives the path with native separators, then the system's text for ENOENT on
        // the next line.
        QCOMPARE(b.messages.last(), QStringLiteral("Impossibile scrivere il file:\r\n") +
                                          QDir::toNativeSeparators(path) + QStringLiteral("\r\n") +
                                          qt_error_string(ENOENT));
        // A failed export leaves no file behind.
        QVERIFY(!QFileInfo::exists(path));
    }

    // A result a workbook cannot hold is told as soon as the file is chosen, with what to do
    // instead, before any question or row; a CSV file takes it. The result file's row count is
    // its last row id, so one row placed at that id stands for a result of that size.
    void aResultTooLargeForAWorkbookIsToldBeforeTheExport_data() {
        // kMaxWorkbookRows is accepted for a workbook. One more row is refused as .xlsx but
        // accepted as .csv.
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the most a sheet holds") << kMaxWorkbookRows << "out.xlsx" << false;
        QTest::newRow("one more") << kMaxWorkbookRows + 1 << "out.xlsx" << true;
        QTest::newRow("one more, as CSV") << kMaxWorkbookRows + 1 << "out.csv" << false;
    }
    void aResultTooLargeForAWorkbookIsToldBeforeTheExport() {
        QFETCH(qint64, rows);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        Bench b;
        FrmEventi w(*b.env);
        search(w);
        {
            Status s;
            // Opened in its own block, so the database is closed before the export reads the file.
            auto db = Database::OpenDatabase(w.resultFile(), b.stato.key(), &s);
            QVERIFY2(db, qPrintable(s.detail()));
            // A row whose rowid equals `rows` makes the result file report that many rows, since
            // its count is its last row id.
            QVERIFY(db->Execute(
                {QStringLiteral("INSERT INTO Eventi (rowid, NumUte, Data, Ora) VALUES (?, '0001', "
                                "'05/12/2026', '23:00:00')"),
                 {QString::number(rows)}}));
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        // A file is there: the question about it comes only for a result that can be written.
        QFile old(path);
        // An existing file at the path: when the result is refused, the single message must be the
        // refusal, not the replace question, and the file must keep "old".
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        w.ComDial = [&](QWidget*, const QStringList&, int*) { return path; };
        // Yes to the replace question, for the rows where the export goes ahead.
        b.messages.answers = {Answer::Yes};
        w.cmdToExcel->click();
        if (refused) {
            QVERIFY(!w.busy());
            QCOMPARE(b.messages.shown.size(), 1);
            QCOMPARE(b.messages.last(),
                     QStringLiteral("Il risultato ha %1 righe, troppe per un file Excel (al "
                                    "massimo 1.048.575).\r\nEsportarlo in formato CSV oppure "
                                    "restringere la ricerca.")
                         .arg(rows));
            QCOMPARE(b.messages.shown[0].icon, Icon::Exclamation);
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("old"));
            return;
        }
        w.waitForJob();
        // The only message is the question about the old file; no refusal is shown.
        QCOMPARE(b.messages.shown.size(), 1);  // only the question about the old file
        QVERIFY(b.messages.last().endsWith(QStringLiteral("' esiste già!\r\nSovrascriverlo ?")));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // More than the 3 bytes of "old": the file was rewritten.
        QVERIFY(written.size() > 3);
    }
};

// Creates the application and runs every private slot of the class, each data row separately.
QTEST_MAIN(EventSearchWindowTest)
#include "eventi_test.moc"
