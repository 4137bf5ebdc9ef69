// The main window driven against the in-process unit: start-up detection, the port scan of a
// first run, the presence check and reconnection, the program-password prompt.

#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include "db/database.h"
#include "link/unitlink.h"
#include "shell/lingua.h"
#include "shell/passwordprogramma.h"
#include "shell/ui/frmconkvr.h"
#include "shell/ui/frmpassprog.h"
#include "shell/ui/frmprobcoll.h"
#include "shell/ui/mdiform1.h"
#include "shell/ui/messaggi.h"
#include "sim/simport.h"
#include "support/testenv.h"

using namespace kvr;
using test::kSettingsPort1;

namespace {

// The main window over a test environment.
struct Bench : test::TestEnv {
    using TestEnv::TestEnv;

    MDIForm1& window() {
        if (!main) main = std::make_unique<MDIForm1>(*env);
        return *main;
    }
    QString panel(int i) { return window().pannello[i - 1]->text(); }
    int tabsSentOn(const sim::SimPort& port, int comPort) const {
        int n = 0;
        for (const auto& s : port.sent())
            if (s.comPort == comPort && s.bytes == "\t") ++n;
        return n;
    }
    // Runs a first-run scan to its end and confirms what it found.
    void runScan() {
        window().tmrShow_Timer();
        QVERIFY(window().objConKvr);
        window().objConKvr->tmrShow_Timer();
        if (window().objConKvr && window().objConKvr->objImpKvr)
            window().objConKvr->objImpKvr->cmdOk->click();
    }
    // The unit prints a live event `afterMs` from now; the link's idle reader then runs.
    void liveEvent(const char* user, char channel, QTime time, int afterMs = 1000) {
        unit.scheduleLiveEvent(
            {now.date().day(), now.date().month(), time, QString::fromLatin1(user), channel, true},
            clock.nowMs() + afterMs);
        clock.advance(afterMs + 10);
        link->pumpIdle();
    }

    std::unique_ptr<MDIForm1> main;
};

sim::SimConfig unitIn(int language, int speed = 9600) {
    sim::SimConfig c;
    c.language = language;
    c.speed = speed;
    return c;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    void firstRunFindsTheUnitAndWritesSixSettings() {
        Bench b(unitIn(kItaliano, 4800));
        b.plugUnit(3);
        b.dir.writeFile(kPasswordFile, QByteArray(10, ' ') + "\r\n");
        b.runScan();

        QCOMPARE(b.dir.readFile(u"\\Impost.stp"),
                 QByteArray("COM=3\r\nSETTINGS=4800,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\nNUMEVOD="
                            "25\r\nPRN=-1\r\n"));
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
        QVERIFY(b.stato.Collegato);
        QVERIFY(b.window().mainMenusEnabled());
        QVERIFY(b.window().tmrCheck.isActive());
        // Ports 1 and 2 were tried at every speed, port 3 up to 4800.
        QCOMPARE(b.tabsSentOn(b.provaCon, 1), 4);
        QCOMPARE(b.tabsSentOn(b.provaCon, 2), 4);
        QCOMPARE(b.tabsSentOn(b.provaCon, 3), 3);
        // The main port is open on the unit's port and speed.
        QCOMPARE(b.conKvr.openPort(), 3);
        QCOMPARE(b.conKvr.baud(), 4800);
    }

    void firstRunWithoutAUnitSaysSoAndWritesNothing() {
        Bench b;
        b.conKvr.setPresent(1, true);
        b.provaCon.setPresent(1, true);
        b.runScan();
        QCOMPARE(b.messaggi.mostrati.size(), 1);
        QCOMPARE(b.messaggi.mostrati[0].testo.count(QStringLiteral("\r\n")), 2);
        QVERIFY(b.messaggi.mostrati[0].testo.startsWith(QStringLiteral("Nessun KVR220")));
        QCOMPARE(b.messaggi.mostrati[0].icona, Icona::Critica);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        QVERIFY(!QFile::exists(b.dir.path(u"\\Impost.stp")));
        QVERIFY(b.window().mainMenusEnabled());
        QVERIFY(b.window().tmrRefresh.isActive());  // the clock panels go on
    }

    void aFrenchUnitSwitchesTheInterfaceToFrenchAtOnce() {
        Bench b(unitIn(kFrancese));
        b.plugUnit(1);
        b.runScan();
        QCOMPARE(b.stato.imp.Lingua, kFrancese);
        QCOMPARE(b.window().mnuFile->title(), Lingua()(u"&File"));
        QCOMPARE(b.window().mnuEventi->text(),
                 TabellaLingua::incorporata().testo(u"&Ricerca Eventi", kFrancese));
        QVERIFY(b.dir.readFile(u"\\Impost.stp").contains("LINGUA=2\r\n"));
    }

    void cancellingTheScanAsksAndStopsAfterTheSpeedBeingTried() {
        Bench b(unitIn(kItaliano));
        b.plugUnit(3);
        b.window().tmrShow_Timer();
        FrmConKvr* form = b.window().objConKvr;
        // The user cancels while port 2 is probed at its first speed (the fifth probe).
        connect(form->prgFind, &QProgressBar::valueChanged, form, [&](int value) {
            if (value != 5) return;
            b.messaggi.risposte = {Risposta::Si};
            form->cmdAnnulla_Click();
        });
        form->tmrShow_Timer();
        QCOMPARE(b.messaggi.mostrati.size(), 2);  // the question, then "no unit found"
        QCOMPARE(b.messaggi.mostrati[0].pulsanti, Pulsanti::SiNo);
        QCOMPARE(b.tabsSentOn(b.provaCon, 1), 4);
        QCOMPARE(b.tabsSentOn(b.provaCon, 2), 1);
        QCOMPARE(b.tabsSentOn(b.provaCon, 3), 0);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
    }

    void theCloseBoxIsRefusedWhileTheMenusAreDisabled() {
        Bench b;
        b.window().show();
        b.window().tmrShow_Timer();  // first run: the detection form is up, the menus are off
        QVERIFY(!b.window().mainMenusEnabled());
        b.window().close();
        QVERIFY(b.window().isVisible());
        QVERIFY(b.window().objConKvr);
        b.window().objConKvr->close();  // its close box is refused too
        QVERIFY(b.window().objConKvr->isVisible());
    }

    void retryThenCancelAtStartUp() {
        Bench b({}, kSettingsPort1);
        b.conKvr.setPresent(1, true);  // nothing on the line
        b.messaggi.risposte = {Risposta::Riprova, Risposta::Annulla};
        b.window().tmrShow_Timer();
        QCOMPARE(b.messaggi.mostrati.size(), 2);
        QCOMPARE(b.messaggi.mostrati[0].pulsanti, Pulsanti::RiprovaAnnulla);
        QCOMPARE(b.tabsSentOn(b.conKvr, 1), 2);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        QVERIFY(b.window().mainMenusEnabled());
        QVERIFY(!b.window().tmrCheck.isActive());
    }

    void detectingAgainWhileConnectedOnlySaysSo() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
        b.window().mnuImpCom_Click();
        QCOMPARE(b.messaggi.ultimo(), Lingua()(u"KVR220 già rilevato e correttamente collegato!"));
        QVERIFY(!b.window().objConKvr);
    }

    void presenceCheckEveryNMinutesLossAndReconnection() {
        Bench b(unitIn(kItaliano), kSettingsPort1);  // CHECK=5
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        const int tabsAtStart = b.tabsSentOn(b.conKvr, 1);
        for (int minute = 1; minute <= 4; ++minute) b.window().tmrCheck_Timer();
        QCOMPARE(b.tabsSentOn(b.conKvr, 1), tabsAtStart);  // no traffic before the fifth minute
        b.window().tmrCheck_Timer();
        QCOMPARE(b.tabsSentOn(b.conKvr, 1), tabsAtStart + 1);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));

        b.unit.setSilent(true);
        for (int minute = 1; minute <= 5; ++minute) b.window().tmrCheck_Timer();
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        QVERIFY(!b.stato.Collegato);
        QVERIFY(b.window().objProbColl);
        QVERIFY(b.window().lampeggio);
        QVERIFY(b.window().tmrFlash.isActive());
        QVERIFY(!b.window().tmrCheck.isActive());
        QVERIFY(b.messaggi.mostrati.isEmpty());  // no message box: the status bar says it

        b.window().objProbColl->tmrRicoll_Timer();  // still silent: tries again later
        QVERIFY(b.window().objProbColl->tmrRicoll.isActive());
        b.unit.setSilent(false);  // switched off and on again
        b.unit.reset(b.clock.nowMs());
        b.window().objProbColl->tmrRicoll_Timer();
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
        QVERIFY(!b.window().lampeggio);
        QVERIFY(b.window().tmrCheck.isActive());
    }

    void givingUpOnTheLostUnitStopsTheChecks() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        b.unit.setSilent(true);
        for (int minute = 1; minute <= 5; ++minute) b.window().tmrCheck_Timer();
        QVERIFY(b.window().objProbColl);
        b.window().objProbColl->cmdOk_Click();
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        QVERIFY(!b.window().tmrCheck.isActive());
        QVERIFY(!b.window().tmrFlash.isActive());
    }

    void checkIntervalZeroNeverTalksToTheUnit() {
        QByteArray settings = kSettingsPort1;
        settings.replace("CHECK=5", "CHECK=0");
        Bench b(unitIn(kItaliano), settings);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        const int before = b.conKvr.sent().size();
        for (int minute = 0; minute < 100; ++minute) b.window().tmrCheck_Timer();
        QCOMPARE(b.conKvr.sent().size(), before);
    }

    void aProgramPasswordHoldsTheMenusUntilGiven() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        ScriviRigaPassword(b.dir.paths(), RigaHash(QStringLiteral("segreto"), 1000));
        b.window().tmrShow_Timer();
        QVERIFY(b.window().objPassProg);
        QVERIFY(!b.window().mainMenusEnabled());
        QCOMPARE(b.window().mnuAttPass->text(), Lingua()(u"&Disabilitazione Password"));
        b.window().objPassProg_Chiudi(1);
        QVERIFY(b.window().mainMenusEnabled());
    }

    void thePasswordIsSwitchedOffAfterTheCurrentOneIsGiven() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        ScriviRigaPassword(b.dir.paths(), RigaHash(QStringLiteral("segreto"), 1000));
        b.window().tmrShow_Timer();
        b.window()
            .objPassProg->findChild<QLineEdit*>(QStringLiteral("txtPass"))
            ->setText(QStringLiteral("segreto"));
        b.window().objPassProg->cmdOk_Click();
        QVERIFY(b.window().mainMenusEnabled());

        b.window().mnuAttPass_Click();  // switch-off mode: the current password first
        QVERIFY(b.window().objPassProg);
        b.window()
            .objPassProg->findChild<QLineEdit*>(QStringLiteral("txtPass"))
            ->setText(QStringLiteral("segreto"));
        b.window().objPassProg->cmdOk_Click();
        QCOMPARE(b.dir.readFile(kPasswordFile), QByteArray(10, ' ') + "\r\n");
        QCOMPARE(b.window().mnuAttPass->text(), Lingua()(u"&Abilitazione Password"));
    }

    void liveEventsAreStoredThenShown() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
        b.liveEvent("0007", 'B', QTime(9, 31, 5));
        QVERIFY2(b.panel(4).contains(QStringLiteral("#0007")), qPrintable(b.panel(4)));
        QVERIFY(b.stato.EventoRicevuto);
        QCOMPARE(b.stato.NumUteRicevuto, QStringLiteral("0007"));
        QCOMPARE(b.rowsOf(u"\\Archivi\\Eventi_05-12-2026.kvr"),
                 QStringList{QStringLiteral("0007 09:31:05")});
    }

    void whatTheUnitPrintsPostponesARunningCheckOnly() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        QVERIFY(b.window().tmrCheck.isActive());
        // Precise, so that a restart shows in the time left: a timer of a minute is otherwise
        // rounded to whole seconds.
        b.window().tmrCheck.setTimerType(Qt::PreciseTimer);
        b.window().tmrCheck.start();
        QTest::qWait(100);
        const int left = b.window().tmrCheck.remainingTime();
        b.liveEvent("0007", 'B', QTime(9, 31, 5));
        QVERIFY(b.window().tmrCheck.isActive());
        QVERIFY(b.window().tmrCheck.remainingTime() > left);
        // A check stopped by an operation or a lost unit stays stopped.
        b.window().tmrCheck.stop();
        b.liveEvent("0008", 'B', QTime(9, 31, 6));
        QVERIFY(!b.window().tmrCheck.isActive());
        QCOMPARE(b.rowsOf(u"\\Archivi\\Eventi_05-12-2026.kvr").size(), 2);
    }

    void afterMidnightEventsGoToTheNewDaysFile() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        b.liveEvent("0001", 'A', QTime(23, 59, 58));
        b.now = QDateTime(QDate(2026, 12, 6), QTime(0, 0, 2));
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
        b.dir.writeFile(u"\\Archivi\\Eventi_05-12-2026.kvr", "damaged");
        b.window().tmrShow_Timer();
        QVERIFY(b.messaggi.ultimo().contains(QStringLiteral("Eventi_05-12-2026.kvr")));
        b.liveEvent("0007", 'B', QTime(9, 31, 5));
        QVERIFY2(b.panel(4).contains(QStringLiteral("Eventi_05-12-2026.kvr")),
                 qPrintable(b.panel(4)));
        QVERIFY(b.panel(4).contains(QStringLiteral("#0007")));
        QCOMPARE(b.dir.readFile(u"\\Archivi\\Eventi_05-12-2026.kvr"), QByteArray("damaged"));
    }

    void aMissingPasswordFileEndsTheProgram() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        QFile::remove(b.dir.path(kPasswordFile));
        b.window().show();
        b.window().tmrShow_Timer();
        QVERIFY(b.messaggi.ultimo().startsWith(
            Lingua()(u"File mancante o danneggiato!\r\nRieseguire l'installazione!").left(10)));
        QVERIFY(!b.window().isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
