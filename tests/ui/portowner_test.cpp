// The main window when another program (a running kvr220-cli capture, say) holds the serial port
// and the day files: it says who, and runs without the unit.

#include <QtTest>

#include "base/lingua.h"
#include "base/portlock.h"
#include "mainbench.h"

using namespace kvr;
using test::kSettingsPort1;
using test::unitIn;
using Bench = test::MainBench;

class PortOwnerTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    void anotherOwnerKeepsTheWindowOffTheUnit_data() {
        QTest::addColumn<bool>("laterRun");
        QTest::newRow("first run") << false;
        QTest::newRow("later run") << true;
    }

    void anotherOwnerKeepsTheWindowOffTheUnit() {
        QFETCH(bool, laterRun);
        Bench b(unitIn(kItaliano), laterRun ? kSettingsPort1 : QByteArray());
        b.plugUnit(1);
        PortLock other(b.dir.paths());
        QVERIFY(other.take());
        PortLock mine(b.dir.paths());
        takePortLock(mine, b.stato);
        const QString expected =
            lockHeldMessage(*other.holder()) + QStringLiteral("\r\n") +
            L("Il programma funziona senza collegarsi al KVR220: gli eventi restano consultabili.");

        b.window().tmrShow_Timer();
        QCOMPARE(b.messages.last(), expected);
        QVERIFY(b.messages.last().contains(QString::number(QCoreApplication::applicationPid())));
        QVERIFY(!b.window().objConKvr);  // no scan on a first run either
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        QVERIFY(b.conKvr.sent().isEmpty());
        QVERIFY(b.provaCon.sent().isEmpty());
        QVERIFY(!b.window().supervisor().checkRunning());
        // The menus are there: the events stored so far can be looked at.
        QVERIFY(b.window().mainMenusEnabled());
        // No day file is made or held open, now or at the next refresh.
        b.window().tmrRefresh_Timer();
        QVERIFY(!QFile::exists(b.dir.path(u"\\Archivi\\Eventi_05-12-2026.kvr")));

        // Detection asked for from the menu says the same and leaves the port alone.
        b.messages.shown.clear();
        b.window().mnuImpCom_Click();
        QCOMPARE(b.messages.last(), expected);
        QVERIFY(!b.window().objConKvr);
        QVERIFY(b.provaCon.sent().isEmpty());
    }
};

QTEST_MAIN(PortOwnerTest)
#include "portowner_test.moc"
