// The main window driven against the in-process unit: start-up detection, the port scan of a
// first run, the presence check and reconnection, the program-password prompt.

#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include "app/passwordprogramma.h"
#include "app/ui/frminspass.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "db/database.h"
#include "link/ui/frmprobcoll.h"
#include "link/unitlink.h"
#include "mainbench.h"
#include "operations/unitsupervisor.h"
#include "sim/simport.h"

using namespace kvr;
using test::kSettingsPort1;
using test::unitIn;
using Bench = test::MainBench;

namespace {

// Counts the widgets of type W under parent that are visible right now. findChildren searches all
// descendants by default, so windows parented deeper still count. A window that is alive but
// hidden is not counted, which lets a test tell "one window brought forward" from "a second window
// opened".
template <typename W>
int visibleChildren(const QWidget& parent) {
    int n = 0;
    for (const W* w : parent.findChildren<W*>())
        if (w->isVisible()) ++n;
    return n;
}

}  // namespace

// Each test builds its own Bench, so no unit, port or settings file passes from one test to the
// next. The loaded language is the one state that is shared, and init resets it.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // QtTest runs init before every test function. Tests that load French or English would
    // otherwise leave that language for the next test, whose expected strings are Italian.
    void init() { Lingua().CaricaLingua(kItaliano); }

    // Each row gives the settings file present at start, the installed printers, the system's
    // default printer, and the exact bytes the file must hold after the scan.
    void firstRunFindsTheUnitAndWritesItsSettings_data() {
        QTest::addColumn<QByteArray>("before");  // the settings file at start; empty: none
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QString>("systemDefault");
        QTest::addColumn<QByteArray>("after");
        // The lines every row expects first: port 3 and speed 4800 come from the unit plugged and
        // configured in the test, and the other three lines are the same in every row. Rows differ
        // only in the printer lines and a key that is kept.
        const QByteArray five =
            "COM=3\r\nSETTINGS=4800,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\nNUMEVOD=25\r\n";
        // With no printers, the index is -1 and the name is left empty.
        QTest::newRow("no file, no printer")
            << QByteArray() << QStringList() << QString() << five + "PRN=-1\r\nPRNNAME=\r\n";
        // A site's key, written before the first start, makes no later run and is kept.
        QTest::newRow("only the site's key")
            << QByteArray("DBKEY=site secret\r\n") << QStringList() << QString()
            << five + "PRN=-1\r\nPRNNAME=\r\nDBKEY=site secret\r\n";
        // The system's default printer is the program's: its index and its name are stored.
        QTest::newRow("printers installed") << QByteArray() << QStringList{"Laser", "Ink", "PDF"}
                                            << "Ink" << five + "PRN=1\r\nPRNNAME=Ink\r\n";
    }

    void firstRunFindsTheUnitAndWritesItsSettings() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, printers);
        QFETCH(QString, systemDefault);
        // An empty `before` means no settings file, so the window starts in first-run detection.
        // The unit itself answers at 4800.
        Bench b(unitIn(kItaliano, 4800), before);
        QCOMPARE(b.stato.PrimoAvvio, DetectionMode::FirstRun);
        b.printers.names = printers;
        b.printers.systemDefault = systemDefault;
        // Printers are set before the window is built because the scan's settings writing reads
        // them.
        b.plugUnit(3);
        // runScan fires the window's show timer, which opens the detection form, then drives the
        // scan to its end and presses OK on the result.
        b.runScan();

        // QTEST compares against the current row's "after" column.
        QTEST(b.dir.readFile(u"\\Impost.stp"), "after");
        QCOMPARE(b.stato.PrimoAvvio, DetectionMode::None);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
        QVERIFY(b.unitState.Collegato());
        QVERIFY(b.window().mainMenusEnabled());
        QVERIFY(b.window().supervisor().checkRunning());
        // Ports 1 and 2 were tried at every speed, port 3 up to 4800.
        QCOMPARE(b.tabsSentOn(b.provaCon, 1), 4);
        QCOMPARE(b.tabsSentOn(b.provaCon, 2), 4);
        // Each tab is one probe, at one speed. Port 3 stops at its third probe, where the unit
        // answers at 4800, while the silent ports 1 and 2 get four probes each.
        QCOMPARE(b.tabsSentOn(b.provaCon, 3), 3);
        // The main port is open on the unit's port and speed.
        QCOMPARE(b.conKvr.openPort(), 3);
        // The main link is reopened at the speed found, not the default one.
        QCOMPARE(b.conKvr.baud(), 4800);
    }

    void firstRunWithoutAUnitSaysSoAndWritesNothing() {
        // Default Bench: no settings file, so first run.
        Bench b;
        // Port 1 exists on both simulated ports (the main link and the scan's probe) but no unit
        // is plugged, so every probe there goes unanswered.
        b.conKvr.setPresent(1, true);
        b.provaCon.setPresent(1, true);
        b.runScan();
        QCOMPARE(b.messages.shown.size(), 1);
        // Two CRLF separators: the message is exactly three lines.
        QCOMPARE(b.messages.shown[0].text.count(QStringLiteral("\r\n")), 2);
        QVERIFY(b.messages.shown[0].text.startsWith(QStringLiteral("Nessun KVR220")));
        QCOMPARE(b.messages.shown[0].icon, Icon::Critical);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        // A scan that found nothing leaves no settings file, so the next start is a first run
        // again.
        QVERIFY(!QFile::exists(b.dir.path(u"\\Impost.stp")));
        QVERIFY(b.window().mainMenusEnabled());
        // Menus come back even without a unit. The refresh timer keeps the clock panels running.
        QVERIFY(b.window().tmrRefresh.isActive());  // the clock panels go on
    }

    // A port the user may not open is named, with the group that gives the right to open it,
    // instead of "not found": after a first-run scan that found nothing, and at start-up on the
    // stored port (which can then be tried again).
    void aPortRefusedForLackOfRightsIsNamed_data() {
        QTest::addColumn<bool>("firstRun");
        QTest::newRow("first-run scan") << true;
        QTest::newRow("stored port at start-up") << false;
    }
    void aPortRefusedForLackOfRightsIsNamed() {
        QFETCH(bool, firstRun);
        // On the start-up path, kSettingsPort1 makes the window open the stored port 1 directly
        // instead of scanning.
        Bench b({}, firstRun ? QByteArray() : kSettingsPort1);
        for (sim::SimPort* p : {&b.conKvr, &b.provaCon}) {
            // Port 1 is refused on both ports and port 2 is present, so a scan has a further port
            // to try after the refusal.
            p->setDenied(1);
            p->setPresent(2, true);
        }
        // The single scripted answer closes the start-up Retry/Cancel box without retrying. A
        // first-run OK box just takes it.
        b.messages.answers = {Answer::Cancel};
        if (firstRun)
            b.runScan();
        else
            b.window().tmrShow_Timer();
        QCOMPARE(b.messages.shown.size(), 1);
        // QStringList::value returns an empty string past the end, so a one-line message fails the
        // comparisons instead of crashing.
        const QStringList lines = b.messages.shown[0].text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("Accesso negato alla porta seriale:"));
        QCOMPARE(lines.value(1), QStringLiteral("COM1"));
        QVERIFY(b.messages.shown[0].text.contains(QStringLiteral("'dialout'")));
        QCOMPARE(b.messages.shown[0].buttons,
                 firstRun ? Buttons::Ok : Buttons::RetryCancel);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        // All four speeds were still probed on port 2 after port 1 was refused.
        if (firstRun) QCOMPARE(b.tabsSentOn(b.provaCon, 2), 4);  // the scan went on
    }

    void aFrenchUnitSwitchesTheInterfaceToFrenchAtOnce() {
        Bench b(unitIn(kFrancese));
        b.plugUnit(1);
        b.runScan();
        // The unit's language replaces the one in the settings.
        QCOMPARE(b.stato.imp.Lingua, kFrancese);
        // Lingua()() translates with the currently loaded table. Matching it proves the French
        // table is now loaded.
        QCOMPARE(b.window().mnuFile->title(), Lingua()(u"&File"));
        // The menu text is checked against the built-in table's French text directly, without
        // going through the loaded language.
        QCOMPARE(b.window().mnuEventi->text(),
                 TabellaLingua::incorporata().text(u"&Ricerca Eventi", kFrancese));
        QVERIFY(b.dir.readFile(u"\\Impost.stp").contains("LINGUA=2\r\n"));
    }

    void cancellingTheScanAsksAndStopsAfterTheSpeedBeingTried() {
        Bench b(unitIn(kItaliano));
        b.plugUnit(3);
        // The show timer only opens the detection form. The scan runs later, from the form's own
        // timer.
        b.window().tmrShow_Timer();
        FrmConKvr* form = b.window().objConKvr;
        // The user cancels while port 2 is probed at its first speed (the fifth probe).
        connect(form->prgFind, &QProgressBar::valueChanged, form, [&](int value) {
            if (value != 5) return;
            b.messages.answers = {Answer::Yes};
            form->cmdAnnulla_Click();
        });
        // The whole scan runs inside this call. The cancel arrives from the progress signal in the
        // middle of it.
        form->tmrShow_Timer();
        QCOMPARE(b.messages.shown.size(), 2);  // the question, then "no unit found"
        QCOMPARE(b.messages.shown[0].buttons, Buttons::YesNo);
        QCOMPARE(b.tabsSentOn(b.provaCon, 1), 4);
        // Port 2 gets only the probe in progress when the cancel came, and port 3 is never
        // reached.
        QCOMPARE(b.tabsSentOn(b.provaCon, 2), 1);
        QCOMPARE(b.tabsSentOn(b.provaCon, 3), 0);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
    }

    // The scan ends while the user is still asked whether to stop it: the question stays live
    // (the form enabled, nothing shown over it) until the answer. Then the unit found is shown
    // whatever the answer, or, with nothing found, the form closes and reports once. ANNULLA
    // pressed once the scan has ended (Escape just before the end) asks nothing.
    void theScanEndingUnderTheCancelQuestionWaitsForTheAnswer_data() {
        QTest::addColumn<bool>("unit");
        QTest::addColumn<bool>("stop");  // the answer
        QTest::newRow("nothing found, go on") << false << false;
        QTest::newRow("nothing found, stop") << false << true;
        QTest::newRow("unit found, go on") << true << false;
        QTest::newRow("unit found, stop") << true << true;
    }
    void theScanEndingUnderTheCancelQuestionWaitsForTheAnswer() {
        QFETCH(bool, unit);
        QFETCH(bool, stop);
        Bench b(unitIn(kItaliano));
        // With a unit on port 1 the scan finds it. Otherwise port 1 is present but silent, and the
        // scan ends empty.
        if (unit) {
            b.plugUnit(1);
        } else {
            b.conKvr.setPresent(1, true);
            b.provaCon.setPresent(1, true);
        }
        b.window().tmrShow_Timer();
        // The QPointer turns null once the form is deleted. The test relies on this at the end to
        // confirm deferred deletion.
        const QPointer<FrmConKvr> form = b.window().objConKvr;
        // Chiudi carries the ScanResult as its last argument.
        QSignalSpy closed(form.data(), &FrmConKvr::Chiudi);
        bool keptUnderQuestion = false;
        // This runs while a scripted message is open. Only the Yes/No cancel question matters
        // here. The scan is finished inside it, and pending deleteLater calls are flushed so a
        // premature close would show as a null form. The form must stay visible and enabled, with
        // no result form and no Chiudi.
        b.messages.whileOpen = [&](const ScriptedMessages::Shown& m) {
            if (m.buttons != Buttons::YesNo) return;
            form->tmrShow_Timer();  // the scan's end, while the question is open
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            keptUnderQuestion = form && form->isVisible() && form->isEnabled() &&
                                !form->objImpKvr && closed.isEmpty();
        };
        b.messages.answers = {stop ? Answer::Yes : Answer::No};
        // ANNULLA raises the question, so the hook above runs before this call returns.
        form->cmdAnnulla_Click();
        QVERIFY(keptUnderQuestion);

        if (unit) {
            // The unit found is shown whether the answer was stop or go on.
            QVERIFY(form && form->objImpKvr);
            FrmImpKvr* result = form->objImpKvr;
            QVERIFY(result->isVisible() && result->isEnabled());
            QCOMPARE(result->txtCom->text(), QStringLiteral("1"));
            QCOMPARE(b.messages.shown.size(), 1);  // the question only
            // ANNULLA once the scan has ended: no question over the result.
            form->cmdAnnulla_Click();
            QCOMPARE(b.messages.shown.size(), 1);
            QVERIFY(result->isEnabled());
            // OK on the result emits Chiudi once with a found result and stores port 1 as the main
            // port.
            result->cmdOk->click();
            QCOMPARE(closed.count(), 1);
            QVERIFY(closed.first().last().value<ScanResult>().found());
            QCOMPARE(b.stato.imp.NumCom, 1);
        } else {
            // With nothing found, the form closes by itself after the answer and reports once.
            QCOMPARE(closed.count(), 1);
            QVERIFY(!closed.first().last().value<ScanResult>().found());
            QCOMPARE(b.messages.shown.size(), 2);  // the question, then "no unit found"
            QVERIFY(b.messages.last().startsWith(QStringLiteral("Nessun KVR220")));
        }
        QVERIFY(b.window().mainMenusEnabled());
        // The form is deleted only through deferred deletion, so those events are flushed before
        // checking.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
    }

    void theCloseBoxIsRefusedWhileTheMenusAreDisabled() {
        Bench b;
        // Shown first, so that isVisible after close() means the close was refused.
        b.window().show();
        b.window().tmrShow_Timer();  // first run: the detection form is up, the menus are off
        QVERIFY(!b.window().mainMenusEnabled());
        // close() goes through the close event, which the window turns down while detection holds
        // the menus.
        b.window().close();
        QVERIFY(b.window().isVisible());
        QVERIFY(b.window().objConKvr);
        b.window().objConKvr->close();  // its close box is refused too
        QVERIFY(b.window().objConKvr->isVisible());
    }

    void retryThenCancelAtStartUp() {
        // Default unit settings but a stored port 1. With nothing on the line, start-up fails
        // straight away.
        Bench b({}, kSettingsPort1);
        b.conKvr.setPresent(1, true);  // nothing on the line
        // The answers are taken in order: the first box retries, the second gives up.
        b.messages.answers = {Answer::Retry, Answer::Cancel};
        b.window().tmrShow_Timer();
        QCOMPARE(b.messages.shown.size(), 2);
        QCOMPARE(b.messages.shown[0].buttons, Buttons::RetryCancel);
        // One probe for the start-up attempt and one for the retry.
        QCOMPARE(b.tabsSentOn(b.conKvr, 1), 2);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        QVERIFY(b.window().mainMenusEnabled());
        // With no connection the presence check is never started.
        QVERIFY(!b.window().supervisor().checkRunning());
    }

    // "Rileva KVR220" while connected asks the unit first: one that answers is said to be
    // connected, one that has gone silent since the last check is searched for at once.
    void detectingAgainWhileConnectedAsksTheUnitFirst_data() {
        QTest::addColumn<bool>("answers");
        QTest::newRow("the unit answers") << true;
        QTest::newRow("the unit has gone silent") << false;
    }
    void detectingAgainWhileConnectedAsksTheUnitFirst() {
        QFETCH(bool, answers);
        // Start-up connects directly on the stored port 1.
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
        // Baseline, so that only the probes sent by the menu command are counted.
        const int tabs = b.tabsSentOn(b.conKvr, 1);
        b.unit.setSilent(!answers);
        // This is the "Rileva KVR220" command.
        b.window().mnuImpCom_Click();
        QVERIFY(b.tabsSentOn(b.conKvr, 1) > tabs);  // the unit was asked
        if (answers) {
            QCOMPARE(b.messages.last(),
                     Lingua()(u"KVR220 già rilevato e correttamente collegato!"));
            QVERIFY(!b.window().objConKvr);
            QVERIFY(b.window().mainMenusEnabled());
            QVERIFY(b.window().supervisor().checkRunning());
            return;
        }
        // A silent unit brings no message. The detection form opens at once, and menus and checks
        // stop while it is up.
        QVERIFY(b.messages.shown.isEmpty());
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        QVERIFY(b.window().objConKvr && b.window().objConKvr->isVisible());
        QVERIFY(!b.window().mainMenusEnabled());
        QVERIFY(!b.window().supervisor().checkRunning());
    }

    void presenceCheckEveryNMinutesLossAndReconnection() {
        Bench b(unitIn(kItaliano), kSettingsPort1);  // CHECK=5
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        const int tabsAtStart = b.tabsSentOn(b.conKvr, 1);
        // Each checkTick stands for one minute. With CHECK=5 the first four send nothing.
        for (int minute = 1; minute <= 4; ++minute) b.window().supervisor().checkTick();
        QCOMPARE(b.tabsSentOn(b.conKvr, 1), tabsAtStart);  // no traffic before the fifth minute
        b.window().supervisor().checkTick();
        QCOMPARE(b.tabsSentOn(b.conKvr, 1), tabsAtStart + 1);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));

        // After five more minutes the next check goes unanswered, and the unit counts as lost.
        b.unit.setSilent(true);
        for (int minute = 1; minute <= 5; ++minute) b.window().supervisor().checkTick();
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        QVERIFY(!b.unitState.Collegato());
        // The problem window, the flashing flag and its timer together report the loss.
        QVERIFY(b.window().objProbColl);
        QVERIFY(b.window().lampeggio);
        QVERIFY(b.window().tmrFlash.isActive());
        QVERIFY(!b.window().supervisor().checkRunning());
        QVERIFY(b.messages.shown.isEmpty());  // no message box: the status bar says it

        // A reconnect attempt that gets no answer keeps reconnecting and leaves the problem window
        // open.
        b.window().supervisor().reconnectTick();  // still silent: tries again later
        QVERIFY(b.window().supervisor().reconnecting());
        QVERIFY(b.window().objProbColl);
        b.unit.setSilent(false);  // switched off and on again
        // The unit restarts at the simulated clock's current time.
        b.unit.reset(b.clock.nowMs());
        b.window().supervisor().reconnectTick();
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
        // QTRY_VERIFY spins the event loop until the window has gone, since it is not removed
        // within the call.
        QTRY_VERIFY(!b.window().objProbColl);  // the window closed by itself
        QVERIFY(!b.window().lampeggio);
        QVERIFY(b.window().supervisor().checkRunning());
    }

    // OK, Escape and the close box are the user giving up alike: the flashing stops.
    void givingUpOnTheLostUnitStopsTheChecks_data() {
        // How the user closes the problem window: 0 presses OK, 1 sends Escape, 2 uses the close
        // box.
        QTest::addColumn<int>("how");
        QTest::newRow("OK") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }

    void givingUpOnTheLostUnitStopsTheChecks() {
        QFETCH(int, how);
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        b.unit.setSilent(true);
        // Five minutes with CHECK=5 reach one unanswered check and lose the unit.
        for (int minute = 1; minute <= 5; ++minute) b.window().supervisor().checkTick();
        const QPointer<FrmProbColl> problem = b.window().objProbColl;
        QVERIFY(problem);
        QVERIFY(b.window().tmrFlash.isActive());
        // OKRicoll's first argument is false in all three ways of closing: no reconnection.
        QSignalSpy reported(problem.data(), &FrmProbColl::OKRicoll);
        if (how == 0) problem->cmdOk_Click();
        if (how == 1) QTest::keyClick(problem, Qt::Key_Escape);
        if (how == 2) problem->close();

        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.first().first().toBool(), false);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        QVERIFY(!b.window().lampeggio);
        QVERIFY(!b.window().supervisor().checkRunning());
        QVERIFY(!b.window().tmrFlash.isActive());
        // Right after closing, the window may already be gone or just hidden. Either way it must
        // not be showing.
        QVERIFY(!problem || !problem->isVisible());
        // The window must still be deleted in the end.
        QTRY_VERIFY(!problem);
    }

    void checkIntervalZeroNeverTalksToTheUnit() {
        QByteArray settings = kSettingsPort1;
        // The change is made in a copy, so kSettingsPort1 stays as it is for the other tests.
        settings.replace("CHECK=5", "CHECK=0");
        Bench b(unitIn(kItaliano), settings);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        // Every write is counted, not just tabs, so no traffic of any kind is allowed.
        const int before = b.conKvr.sent().size();
        for (int minute = 0; minute < 100; ++minute) b.window().supervisor().checkTick();
        QCOMPARE(b.conKvr.sent().size(), before);
    }

    void aProgramPasswordHoldsTheMenusUntilGiven() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        // The password line has to be stored before start-up, which reads it and opens the prompt.
        QVERIFY(ScriviRigaPassword(b.dir.paths(), RigaHash(QStringLiteral("segreto"), 1000)));
        b.window().tmrShow_Timer();
        QVERIFY(b.window().password().prompt);
        QVERIFY(!b.window().mainMenusEnabled());
        // With a password set, the item offers to switch it off.
        QCOMPARE(b.window().mnuAttPass->text(), Lingua()(u"&Disabilitazione Password"));
        // Reports an accepted login directly, without typing into the prompt.
        b.window().password().promptClosed(FrmPassProg::Risultato::LoginAccettato);
        QVERIFY(b.window().mainMenusEnabled());
    }

    void thePasswordIsSwitchedOffAfterTheCurrentOneIsGiven() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        QVERIFY(ScriviRigaPassword(b.dir.paths(), RigaHash(QStringLiteral("segreto"), 1000)));
        b.window().tmrShow_Timer();
        b.givePassword(QStringLiteral("segreto"));
        QVERIFY(b.window().mainMenusEnabled());

        // With a password active, the item opens the prompt in switch-off mode, which asks for the
        // current password.
        b.window().password().itemClicked();  // switch-off mode: the current password first
        QVERIFY(b.window().password().prompt);
        b.givePassword(QStringLiteral("segreto"));
        // Switching off leaves ten spaces and a CRLF in the password file.
        QCOMPARE(b.dir.readFile(kPasswordFile), QByteArray(10, ' ') + "\r\n");
        QCOMPARE(b.window().mnuAttPass->text(), Lingua()(u"&Abilitazione Password"));
        QCOMPARE(b.messages.last(), Lingua()(u"Password del programma disattivata."));
        QCOMPARE(b.messages.shown.last().icon, Icon::Information);
    }

    // Each click on the password item brings the open password window forward.
    void thePasswordItemOpensOneWindowAtATime() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        // A second click while the entry window is open brings it forward instead of opening
        // another.
        b.window().password().itemClicked();
        b.window().password().itemClicked();
        QCOMPARE(visibleChildren<FrmInsPass>(b.window()), 1);
        FrmInsPass* entry = b.window().password().setter;
        QVERIFY(entry);
        // Both boxes get the same text, so the new password is accepted.
        for (const char* box : {"txtPass", "txtConfPass"})
            entry->findChild<QLineEdit*>(QString::fromLatin1(box))->setText(QStringLiteral("abc"));
        bool entryVisibleDuringMessage = true;
        // Records whether the entry window was still visible while the confirmation box was open.
        b.messages.whileOpen = [&](const ScriptedMessages::Shown&) {
            entryVisibleDuringMessage = entry->isVisible();
        };
        entry->cmdOk_Click();
        // Cleared so the lambda and its captured references do not run for later messages.
        b.messages.whileOpen = nullptr;
        QVERIFY(!entryVisibleDuringMessage);
        QCOMPARE(b.window().mnuAttPass->text(), Lingua()(u"&Disabilitazione Password"));
        // Confirmed over the main window, with the entry window already out of the way.
        QCOMPARE(b.messages.last(),
                 Lingua()(u"Password del programma attivata: verrà chiesta a ogni avvio."));
        QCOMPARE(b.messages.shown.last().icon, Icon::Information);
        QCOMPARE(visibleChildren<FrmInsPass>(b.window()), 0);

        // Now that a password is set, the item opens the prompt, which is also opened only once.
        b.window().password().itemClicked();
        b.window().password().itemClicked();
        QCOMPARE(visibleChildren<FrmPassProg>(b.window()), 1);
        // The prompt is in switch-off mode.
        QVERIFY(b.window().password().prompt->disattivaPW());
    }

    // The last event is shown in the words of today's events, not as the unit's raw line.
    void liveEventsAreStoredThenShown_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<char>("channel");  // 0: the user code is disabled
        QTest::addColumn<bool>("activated");
        QTest::addColumn<QString>("panel");
        // Date, time and user code are the same in every row. Only the wording after them depends
        // on the channel, the outcome and the language.
        const QString at = QStringLiteral("05/12/2026 - 09:31:05  0007  ");
        QTest::newRow("activated") << kItaliano << 'B' << true << at + "CANALE B";
        QTest::newRow("channel refused") << kItaliano << 'C' << false << at + "CANALE C DISABILITATO";
        QTest::newRow("code disabled") << kItaliano << char(0) << false << at + "CODICE DISABILITATO";
        QTest::newRow("activated, English") << kInglese << 'A' << true << at + "CHANNEL A";
        QTest::newRow("channel refused, French") << kFrancese << 'D' << false << at + "CANAL D INVALIDE'";
    }

    void liveEventsAreStoredThenShown() {
        QFETCH(int, language);
        QFETCH(char, channel);
        QFETCH(bool, activated);
        QByteArray settings = kSettingsPort1;
        // The stored language matches the unit's, so start-up does not switch languages.
        settings.replace("LINGUA=1", "LINGUA=" + QByteArray::number(language));
        Bench b(unitIn(language), settings);
        b.plugUnit(1);
        // Loads the row's language so the panel is written in it.
        Lingua().CaricaLingua(language);
        b.window().tmrShow_Timer();
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
        QSignalSpy received(&b.unitState, &UnitState::EventoRicevuto);
        // The event falls due one second on. Advancing the clock 1010 ms passes that time, and
        // pumpIdle lets the link's idle reader pick it up.
        b.unit.scheduleLiveEvent({5, 12, QTime(9, 31, 5), QStringLiteral("0007"), channel, activated},
                                 b.clock.nowMs() + 1000);
        b.clock.advance(1010);
        b.link->pumpIdle();
        QTEST(b.panel(4), "panel");
        QCOMPARE(received.count(), 1);
        // EventoRicevuto's first argument is the user code.
        QCOMPARE(received.first().first().toString(), QStringLiteral("0007"));
        // The day's file gets one row with the code and the time.
        QCOMPARE(b.rowsOf(u"\\Archivi\\Eventi_05-12-2026.kvr"),
                 QStringList{QStringLiteral("0007 09:31:05")});
    }

    void whatTheUnitPrintsPostponesARunningCheckOnly() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        UnitSupervisor& check = b.window().supervisor();
        QVERIFY(check.checkRunning());
        // Real time passes, so the check timer's remaining time drops. A restart then shows as a
        // larger value.
        QTest::qWait(100);
        const int left = check.checkRemainingMs();
        b.liveEvent("0007", 'B', QTime(9, 31, 5));
        QVERIFY(check.checkRunning());
        // The live event restarted the check's countdown.
        QVERIFY(check.checkRemainingMs() > left);
        // A check stopped by a lost unit the user gave up on stays stopped.
        check.giveUp();
        b.liveEvent("0008", 'B', QTime(9, 31, 6));
        QVERIFY(!check.checkRunning());
        // Both events are stored, whether or not the check is running.
        QCOMPARE(b.rowsOf(u"\\Archivi\\Eventi_05-12-2026.kvr").size(), 2);
    }

    void afterMidnightEventsGoToTheNewDaysFile() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        // This event goes to the 5 December file.
        b.liveEvent("0001", 'A', QTime(23, 59, 58));
        // The bench clock moves past midnight. dayTick must run before the next event, so the
        // supervisor switches to the new day's file first.
        b.now = QDateTime(QDate(2026, 12, 6), QTime(0, 0, 2));
        b.window().supervisor().dayTick();
        // Refreshes the clock panels, whose first panel shows the new date.
        b.window().tmrRefresh_Timer();
        QVERIFY(QFile::exists(b.dir.path(u"\\Archivi\\Eventi_06-12-2026.kvr")));
        b.liveEvent("0002", 'A', QTime(0, 0, 3));
        QCOMPARE(b.rowsOf(u"\\Archivi\\Eventi_05-12-2026.kvr"),
                 QStringList{QStringLiteral("0001 23:59:58")});
        QCOMPARE(b.rowsOf(u"\\Archivi\\Eventi_06-12-2026.kvr"),
                 QStringList{QStringLiteral("0002 00:00:03")});
        QVERIFY(b.panel(1).startsWith(QStringLiteral("Domenica, 06 Dicembre 2026")));
    }

    void aDamagedDayFileIsReportedAndLiveEventsSaySo() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        // Written before start-up, so opening today's file at start finds it damaged.
        b.dir.writeFile(u"\\Archivi\\Eventi_05-12-2026.kvr", "damaged");
        b.window().tmrShow_Timer();
        QVERIFY(b.messages.last().contains(QStringLiteral("Eventi_05-12-2026.kvr")));
        b.liveEvent("0007", 'B', QTime(9, 31, 5));
        // On failure, the panel text is printed.
        QVERIFY2(b.panel(4).contains(QStringLiteral("Eventi_05-12-2026.kvr")),
                 qPrintable(b.panel(4)));
        // The event is still shown, with its code and channel.
        QVERIFY(b.panel(4).contains(QStringLiteral("  0007  CANALE B")));
        // The damaged file is left exactly as it was.
        QCOMPARE(b.dir.readFile(u"\\Archivi\\Eventi_05-12-2026.kvr"), QByteArray("damaged"));
    }

    void aMissingPasswordFileEndsTheProgram() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        // Removed before start-up, which checks for the file.
        QFile::remove(b.dir.path(kPasswordFile));
        b.window().show();
        b.window().tmrShow_Timer();
        // Only the first ten characters of the translated message are compared.
        QVERIFY(b.messages.last().startsWith(
            Lingua()(u"File mancante o danneggiato!\r\nRieseguire l'installazione!").left(10)));
        // The hidden window shows that the program has ended.
        QVERIFY(!b.window().isVisible());
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
