// The windows that set the unit's clock, password and line speed, against the in-process unit:
// their checks, the operation frame, and what each outcome leaves behind.

#include <QTimer>
#include <QtTest>

#include "link/detection.h"
#include "operations/ui/frmalldata.h"
#include "operations/ui/frmbaud.h"
#include "operations/ui/frminspasskvr.h"
#include "support/testenv.h"

using namespace kvr;

namespace {

// The unit connected on port 1 at 9600 baud, the presence check running; a stand-in main window.
struct Bench : test::TestEnv {
    // Every test starts from here: the unit is plugged in and opened on port 1 at 9600,N,8,1 and
    // marked connected. QVERIFY in a constructor only returns early from it, so a failed open also
    // shows up as later failures in the test.
    explicit Bench(sim::SimConfig config = {}) : TestEnv(std::move(config), test::kSettingsPort1) {
        plugUnit(1);
        QVERIFY(conKvr.open(1, QStringLiteral("9600,N,8,1")));
        unitState.setCollegato(true);
        main.resize(1000, 700);
    }
    template <typename W>
    W* open() {
        // Each window gets the Bench's main widget as its parent. The tests keep raw pointers and
        // never delete the windows themselves.
        auto* w = new W(*env, &main);
        w->show();
        return w;
    }
    QWidget main;
    // Members are initialised in the order they are declared, so `main` already exists when
    // supervise() binds this reference.
    UnitSupervisor& presenceCheck = supervise();
};

// Only silentAfterBytes is set; every other setting keeps its default. The silence rows pass 0, 9,
// 12 and 14.
sim::SimConfig silentAfter(int bytes) {
    sim::SimConfig c;
    c.silentAfterBytes = bytes;
    return c;
}

using test::kConnection;

}  // namespace

class UnitSettingsWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before each test function. It brings back Italian after a test that loads French,
    // because most expectations are Italian literals.
    void init() { Lingua().CaricaLingua(kItaliano); }

    void okIsDisabledWithoutAUnit() {
        Bench b;
        // This undoes the connected state the Bench set, so all three windows are built with no
        // unit and must keep OK disabled.
        b.unitState.setCollegato(false);
        QVERIFY(!b.open<FrmAllData>()->cmdOk->isEnabled());
        QVERIFY(!b.open<FrmInsPassKvr>()->cmdOk->isEnabled());
        QVERIFY(!b.open<FrmBaud>()->cmdOk->isEnabled());
    }

    void theClockIsSetAndTheWindowCloses() {
        Bench b;
        b.now = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3));
        QPointer<FrmAllData> w = b.open<FrmAllData>();
        w->cmdOk_Click();
        QCOMPARE(b.messages.last(), QStringLiteral("Inserire la password!"));
        w->txtPassword->setText(QStringLiteral("12345678"));
        w->cmdOk_Click();
        QCOMPARE(b.messages.last(), QStringLiteral("Data e ora aggiornate!"));
        QCOMPARE(b.messages.shown.last().icon, Icon::Information);
        QCOMPARE(b.unit.unitClock(b.clock.nowMs()).date(), QDate(2026, 3, 5));
        QVERIFY(b.presenceCheck.checkRunning());
        // Running the deferred deletions destroys the window if it scheduled its own deletion. The
        // QPointer then becomes null, which shows the window both closed and went away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
    }

    void aWrongPasswordSelectsItForAnotherTry() {
        Bench b;
        FrmAllData* w = b.open<FrmAllData>();
        w->txtPassword->setText(QStringLiteral("87654321"));
        w->cmdOk_Click();
        QCOMPARE(b.messages.last(), QStringLiteral("Password errata!"));
        QCOMPARE(b.messages.shown.last().icon, Icon::Exclamation);
        QVERIFY(w->isVisible());
        QVERIFY(w->isEnabled());
        // The whole wrong password is selected, so the next thing typed replaces it. The bar back
        // at 0 shows no progress was left behind.
        QCOMPARE(w->txtPassword->selectedText(), QStringLiteral("87654321"));
        QCOMPARE(w->prgbarAll->value(), 0);
    }

    // Silence at any point: the connection message, the frame undone, nothing stored.
    void silenceLeavesEverythingAsItWas_data() {
        QTest::addColumn<int>("answered");
        // Each row cuts the unit off at a different point in the exchange, and the row is named by
        // its byte count.
        for (int bytes : {0, 9, 12, 14}) QTest::newRow(qPrintable(QString::number(bytes))) << bytes;
    }
    void silenceLeavesEverythingAsItWas() {
        QFETCH(int, answered);
        Bench b(silentAfter(answered));
        const QByteArray settings = b.dir.readFile(u"\\Impost.stp");
        auto* baud = b.open<FrmBaud>();
        // optBaud[1] is the 2400 choice, as the successful rate test confirms.
        baud->optBaud[1]->setChecked(true);
        baud->txtPassword->setText(QStringLiteral("12345678"));
        baud->cmdOk_Click();
        QCOMPARE(b.messages.last(), kConnection);
        QVERIFY(baud->isVisible() && baud->isEnabled());
        // The presence check ran at once and found the unit gone; it is being looked for.
        QVERIFY(!b.presenceCheck.connected() && b.presenceCheck.reconnecting());
        QCOMPARE(b.dir.readFile(u"\\Impost.stp"), settings);
        // The port keeps the 9600 it was opened with in the Bench.
        QCOMPARE(b.conKvr.baud(), 9600);

        // The unit is still silent, so the password window on the same bench fails with the same
        // connection message.
        auto* password = b.open<FrmInsPassKvr>();
        password->txtPassAtt->setText(QStringLiteral("12345678"));
        password->txtPass->setText(QStringLiteral("ABCDEFGH"));
        password->txtConfPass->setText(QStringLiteral("ABCDEFGH"));
        password->cmdOk_Click();
        QCOMPARE(b.messages.last(), kConnection);
        QVERIFY(password->isVisible() && password->isEnabled());
    }

    // Each row gets past every check except one, which fixes their order. Seven or nine characters
    // fail on length even with a matching confirmation and with a current password ("x").
    // "ABCDEFGX" passes length but not the match. The last row passes both and lacks only the
    // current password.
    void thePasswordChecksComeInTheirOrder_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        const QString length =
            QStringLiteral("La lunghezza della password deve essere di 8 caratteri!");
        const QString typing =
            QStringLiteral("Attenzione! Errore nella digitazione della password");
        QTest::newRow("7 characters") << ""
                                      << "ABCDEFG"
                                      << "ABCDEFG" << length;
        QTest::newRow("9 characters") << "x"
                                      << "ABCDEFGHI"
                                      << "ABCDEFGHI" << length;
        QTest::newRow("confirmation differs") << ""
                                              << "ABCDEFGH"
                                              << "ABCDEFGX" << typing;
        QTest::newRow("no current password") << ""
                                             << "ABCDEFGH"
                                             << "ABCDEFGH"
                                             << "Inserire la password!";
    }
    void thePasswordChecksComeInTheirOrder() {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        Bench b;
        auto* w = b.open<FrmInsPassKvr>();
        w->txtPassAtt->setText(current);
        w->txtPass->setText(next);
        w->txtConfPass->setText(confirm);
        w->cmdOk_Click();
        QCOMPARE(b.messages.last(), message);
        // An empty sent list means every check runs before any byte goes out, so the unit keeps
        // "12345678".
        QVERIFY(b.conKvr.sent().isEmpty());  // nothing reached the unit
        QCOMPARE(b.unit.password(), QByteArray("12345678"));
    }

    void theUnitPasswordIsChanged() {
        // The unit and the interface are both French. The expected text therefore goes through
        // Lingua() instead of being an Italian literal.
        sim::SimConfig french;
        french.language = kFrancese;
        Bench b(french);
        Lingua().CaricaLingua(kFrancese);
        auto* w = b.open<FrmInsPassKvr>();
        w->txtPassAtt->setText(QStringLiteral("12345678"));
        w->txtPass->setText(QStringLiteral("ABCDEFGH"));
        w->txtConfPass->setText(QStringLiteral("ABCDEFGH"));
        w->cmdOk_Click();
        QCOMPARE(b.messages.last(), Lingua()(u"Password modificata!"));
        QCOMPARE(b.unit.password(), QByteArray("ABCDEFGH"));
    }

    void theRateIsPreselectedFromTheSettings_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("choice");
        // "4800,N,8,1" preselects choice 3. "19200,N,8,1" gives 0, as the hand-edited row expects.
        QTest::newRow("4800") << "4800,N,8,1" << 3;
        QTest::newRow("hand-edited") << "19200,N,8,1" << 0;
    }
    void theRateIsPreselectedFromTheSettings() {
        QFETCH(QString, settings);
        QFETCH(int, choice);
        Bench b;
        // The settings string is set on the program state before open(), so the window sees it
        // when it is built.
        b.stato.imp.Settings = settings;
        QCOMPARE(b.open<FrmBaud>()->scelta(), choice);
    }

    void aNewRateReachesTheUnitThePortAndTheSettingsFile() {
        Bench b;
        auto* w = b.open<FrmBaud>();
        w->optBaud[1]->setChecked(true);
        w->txtPassword->setText(QStringLiteral("12345678"));
        const int opensBefore = b.conKvr.opens(1);
        w->cmdOk_Click();
        QVERIFY(b.messages.last().startsWith(QStringLiteral("Buadrate aggiornato!\r\n")));
        QCOMPARE(b.unit.pendingSpeed(), 2400);
        QVERIFY(b.dir.readFile(u"\\Impost.stp").contains("\r\nSETTINGS=2400,N,8,1\r\n"));
        QCOMPARE(b.stato.imp.Settings, QStringLiteral("2400,N,8,1"));
        QCOMPARE(b.conKvr.baud(), 2400);
        QCOMPARE(b.conKvr.opens(1), opensBefore);  // the same open port, at the new speed

        // After the unit's RESET the presence check finds it at the new speed.
        b.unit.reset(b.clock.nowMs());
        bool found = false;
        chkConKVR(*b.link, b.stato.imp, &b.main, [&](bool f) { found = f; });
        QVERIFY(found);
    }

    // The unit has its new speed: the port follows it even when the settings file cannot
    // remember it, and the user is told so.
    void aNewRateThatCannotBeStoredIsUsedAndSaidSo() {
        Bench b;
        // Making Setup.tmp unwritable makes the settings save fail. Impost.stp stays byte-for-byte
        // equal to kSettingsPort1, while the port and the in-memory settings already use 2400.
        b.makeUnwritable(u"\\Setup.tmp");
        auto* w = b.open<FrmBaud>();
        w->optBaud[1]->setChecked(true);
        w->txtPassword->setText(QStringLiteral("12345678"));
        w->cmdOk_Click();
        QCOMPARE(b.conKvr.baud(), 2400);
        QCOMPARE(b.stato.imp.Settings, QStringLiteral("2400,N,8,1"));
        QCOMPARE(b.dir.readFile(u"\\Impost.stp"), test::kSettingsPort1);
        QCOMPARE(b.messages.shown.last().icon, Icon::Critical);
        QCOMPARE(b.messages.last(),
                 MessaggioPercorso(
                     L(u"Impossibile scrivere il file:"), b.dir.path(u"\\Impost.stp"),
                     L(u"Le impostazioni valgono solo fino alla chiusura del programma.")));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(UnitSettingsWindowsTest)
#include "unitsettings_test.moc"
