// The download window driven against the in-process unit: when OK may run, the operation
// frame around the download, and how each outcome leaves the window.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/passwordprogramma.h"
#include "app/ui/mdiform1.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "db/database.h"
#include "events/eventstore.h"
#include "link/unitlink.h"
#include "operations/download.h"
#include "operations/ui/frmreclast.h"
#include "sim/simport.h"
#include "support/testenv.h"

using namespace kvr;

namespace {

const QString kTodayKey = QStringLiteral("05-12-2026");

sim::SimConfig unitWithTwoEvents(sim::Stage silentFrom = sim::Stage::None) {
    sim::SimConfig c;
    c.events = {{4, 12, QTime(18, 30), QStringLiteral("0001"), 'A', true},
                {5, 12, QTime(7, 45), QStringLiteral("0002"), 'B', false}};
    c.silentFrom = silentFrom;
    return c;
}

// A program folder, the unit on port 1, the store of the day's events, the presence check
// running, and a stand-in for the main window as the download window's parent.
struct Bench : test::TestEnv {
    explicit Bench(const sim::SimConfig& config = unitWithTwoEvents(), bool connected = true)
        : TestEnv(config, test::kSettingsPort1) {
        unitState.setCollegato(connected);
        conKvr.attach(1, &unit);
        QVERIFY(conKvr.open(1, QStringLiteral("9600,N,8,1")));
        store = std::make_shared<EventStore>(dir.paths(), stato.key());
        QVERIFY(store->openDay(kTodayKey));
        main.resize(1200, 800);
    }

    FrmRecLast* open() {
        window = new FrmRecLast(*env, store, &main);
        window->show();
        return window;
    }
    int writes() const { return int(conKvr.sent().size()); }
    int rowsOf(const QString& key) const {
        Status s;
        auto db = Database::OpenDatabase(dir.path(dayFilePath(key)), stato.key(), &s);
        QString n;
        if (db && !db->QueryValue({QStringLiteral("SELECT COUNT(*) FROM Eventi")}, &n)) return -1;
        return n.toInt();
    }

    std::shared_ptr<EventStore> store;
    QWidget main;
    UnitSupervisor& presenceCheck = supervise();
    QPointer<FrmRecLast> window;
};

using test::kConnection;

}  // namespace

Q_DECLARE_METATYPE(sim::Stage)
Q_DECLARE_METATYPE(Icon)

class DownloadWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    void okNeedsAConnectedUnit_data() {
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected") << true;
        QTest::newRow("not connected") << false;
    }
    void okNeedsAConnectedUnit() {
        QFETCH(bool, connected);
        Bench b(unitWithTwoEvents(), connected);
        FrmRecLast* w = b.open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Recupero ultimi eventi dell'KVR"));
        QCOMPARE(w->cmdOk->isEnabled(), connected);
        QVERIFY(w->cmdChiudi->isEnabled());
        QCOMPARE(w->txtPassword->maxLength(), 8);
        QCOMPARE(w->txtPassword->echoMode(), QLineEdit::Password);
    }

    void anEmptyPasswordDoesNothing() {
        Bench b;
        FrmRecLast* w = b.open();
        const int before = b.writes();
        w->cmdOk_Click();
        QCOMPARE(b.writes(), before);
        QVERIFY(b.messages.shown.isEmpty());
        QVERIFY(w->isVisible());
        QVERIFY(w->isEnabled());
        QVERIFY(b.presenceCheck.checkRunning());
    }

    void outcomes_data() {
        QTest::addColumn<sim::Stage>("silentFrom");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Icon>("icon");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<bool>("captureLeft");
        QTest::addColumn<int>("stored");

        QTest::newRow("events retrieved")
            << sim::Stage::None << QStringLiteral("12345678")
            << QStringLiteral("Eventi recuperati!\r\nNuovi eventi: 2 (file giornalieri aggiornati: 2).")
            << Icon::Information << false << false << 2;
        QTest::newRow("wrong password")
            << sim::Stage::None << QStringLiteral("1234567") << QStringLiteral("Password errata!")
            << Icon::Exclamation << true << false << 0;
        QTest::newRow("no answer in the menus")
            << sim::Stage::Menu << QStringLiteral("12345678") << kConnection << Icon::Critical
            << true << false << 0;
        QTest::newRow("no event list") << sim::Stage::List << QStringLiteral("12345678")
                                       << kConnection << Icon::Critical << true << true << 0;
    }
    void outcomes() {
        QFETCH(sim::Stage, silentFrom);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(Icon, icon);
        QFETCH(bool, staysOpen);
        QFETCH(bool, captureLeft);
        QFETCH(int, stored);

        Bench b(unitWithTwoEvents(silentFrom));
        FrmRecLast* w = b.open();
        // While the unit is busy: the window disabled, the presence check stopped.
        int framedSteps = 0;
        connect(w->prgbarSca, &QProgressBar::valueChanged, w, [&] {
            if (!w->isEnabled() && !b.presenceCheck.checkRunning() && w->busy()) ++framedSteps;
        });
        w->txtPassword->setText(password);
        w->cmdOk_Click();

        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(), message);
        QCOMPARE(b.messages.shown[0].icon, icon);
        QVERIFY(framedSteps > 0);
        QVERIFY(!w->busy());
        QVERIFY(w->isEnabled());
        // The presence check is back: running, or it ran at once and found the unit gone.
        QVERIFY(b.presenceCheck.checkRunning() || b.presenceCheck.reconnecting());
        QCOMPARE(w->isVisible(), staysOpen);
        QCOMPARE(QFile::exists(b.dir.path(kFileScarico)), captureLeft);
        QCOMPARE(b.rowsOf(QStringLiteral("04-12-2026")) + b.rowsOf(kTodayKey), stored);
        if (staysOpen) {
            // Ready for another try with the same text, selected.
            QCOMPARE(w->txtPassword->text(), password);
            if (icon == Icon::Exclamation) QCOMPARE(w->txtPassword->selectedText(), password);
        } else {
            QCOMPARE(w->prgbarSca->value(), 0);
            QVERIFY(w->lblTrasfEv->text().isEmpty());
            QVERIFY(w->txtPassword->text().isEmpty());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!b.window);
        }
    }

    void aStoppedPresenceCheckStaysStopped() {
        Bench b;
        // Not watched by the supervisor (as after a detection that failed), though the window
        // may start.
        b.presenceCheck.setConnected(false);
        b.unitState.setCollegato(true);
        FrmRecLast* w = b.open();
        w->txtPassword->setText(QStringLiteral("12345678"));
        w->cmdOk_Click();
        QVERIFY(b.messages.last().startsWith(QStringLiteral("Eventi recuperati!\r\n")));
        QVERIFY(!b.presenceCheck.checkRunning());
    }

    // The message says what the download brought: a second download of the same list brings
    // nothing new, and says so.
    void theMessageCountsTheNewEventsAndTheirDays() {
        sim::SimConfig english = unitWithTwoEvents();
        english.language = kInglese;
        Bench b(english);
        Lingua().CaricaLingua(kInglese);
        for (const char* expected : {"New events: 2 (day files updated: 2).",
                                     "New events: 0 (day files updated: 0)."}) {
            FrmRecLast* w = b.open();
            w->txtPassword->setText(QStringLiteral("12345678"));
            w->cmdOk_Click();
            QCOMPARE(b.messages.last(), Lingua()(u"Eventi recuperati!") + QStringLiteral("\r\n") +
                                              QString::fromLatin1(expected));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void aDamagedDayFileIsNamedAndTheWindowStaysOpen() {
        Bench b;
        b.dir.writeFile(u"\\Archivi\\Eventi_04-12-2026.kvr", "not a database");
        FrmRecLast* w = b.open();
        w->txtPassword->setText(QStringLiteral("12345678"));
        w->cmdOk_Click();
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.shown[0].icon, Icon::Critical);
        QVERIFY(b.messages.last().startsWith(QStringLiteral("File mancante o danneggiato!\r\n")));
        QVERIFY(b.messages.last().endsWith(QStringLiteral("Eventi_04-12-2026.kvr")));
        QVERIFY(!b.messages.last().contains(QStringLiteral("collegamento")));
        QVERIFY(w->isVisible());
        QVERIFY(QFile::exists(b.dir.path(kFileScarico)));
        QCOMPARE(b.rowsOf(kTodayKey), 1);  // the other day's event is stored
    }

    void theMenuOpensOneWindowAtATime() {
        Bench b;
        MDIForm1 mainWindow(*b.env, b.stato);
        mainWindow.mnuRecLastEv->trigger();
        mainWindow.mnuRecLastEv->trigger();
        QList<FrmRecLast*> open = mainWindow.findChildren<FrmRecLast*>();
        QCOMPARE(open.size(), 1);
        QVERIFY(open[0]->isVisible());
        // Once it is closed, the menu opens a new one.
        open[0]->close();
        mainWindow.mnuRecLastEv->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        open = mainWindow.findChildren<FrmRecLast*>();
        QCOMPARE(open.size(), 1);
        QVERIFY(open[0]->isVisible());
    }
};

QTEST_MAIN(DownloadWindowTest)
#include "download_test.moc"
