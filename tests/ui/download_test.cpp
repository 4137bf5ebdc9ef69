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

// A unit with `n` events of 4 December, one a second from 08:00, which prints in bites as a
// real line delivers it.
sim::SimConfig unitWithEvents(int n) {
    sim::SimConfig c;
    for (int i = 0; i < n; ++i)
        c.events.append({4, 12, QTime(8, 0).addSecs(i), QStringLiteral("0001"), 'A', true});
    c.pieces = sim::Pieces{20, 40, 2, 2};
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
        // A connection problem says that nothing was stored.
        const QString nothingStored = kConnection + "\r\nNessun evento è stato memorizzato.";
        QTest::newRow("no answer in the menus")
            << sim::Stage::Menu << QStringLiteral("12345678") << nothingStored << Icon::Critical
            << true << false << 0;
        QTest::newRow("no event list") << sim::Stage::List << QStringLiteral("12345678")
                                       << nothingStored << Icon::Critical << true << true << 0;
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
        // While the unit is busy: the window's controls disabled but ANNULLA, the presence
        // check stopped.
        int framedSteps = 0;
        connect(w->prgbarSca, &QProgressBar::valueChanged, w, [&] {
            if (!w->txtPassword->isEnabled() && !w->cmdOk->isEnabled() &&
                w->cmdChiudi->isEnabled() && w->cmdChiudi->text() == u"&ANNULLA" &&
                !b.presenceCheck.checkRunning() && w->busy())
                ++framedSteps;
        });
        w->txtPassword->setText(password);
        w->cmdOk_Click();

        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(), message);
        QCOMPARE(b.messages.shown[0].icon, icon);
        QVERIFY(framedSteps > 0);
        QVERIFY(!w->busy());
        QVERIFY(w->isEnabled());
        QVERIFY(w->txtPassword->isEnabled());
        QCOMPARE(w->cmdChiudi->text(), QStringLiteral("&CHIUDI"));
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
        // The file named, then what the other files took.
        QVERIFY(b.messages.last().endsWith(QStringLiteral(
            "Eventi_04-12-2026.kvr\r\nNuovi eventi: 1 (file giornalieri aggiornati: 1).")));
        QVERIFY(!b.messages.last().contains(QStringLiteral("collegamento")));
        QVERIFY(w->isVisible());
        QVERIFY(QFile::exists(b.dir.path(kFileScarico)));
        QCOMPARE(b.rowsOf(kTodayKey), 1);  // the other day's event is stored
    }

    // While the events come the bar runs as busy beside their count; while they are filed it
    // fills, and the download can no longer be stopped.
    void theBarShowsTheTransferAndTheFiling() {
        Bench b(unitWithEvents(40));
        FrmRecLast* w = b.open();
        QList<int> counts;
        bool busyWhileTransferring = true;
        QList<int> filed;
        bool stoppableWhileFiling = false;
        connect(w, &OperationWindow::noted, w, [&](const QString& text) {
            if (!text.startsWith(u"Trasferimento Evento: ")) return;
            QCOMPARE(w->lblTrasfEv->text(), text);
            counts << text.mid(22).toInt();
            busyWhileTransferring = busyWhileTransferring && w->prgbarSca->maximum() == 0 &&
                                    w->prgbarSca->isVisible();
        });
        connect(w->prgbarSca, &QProgressBar::valueChanged, w, [&](int value) {
            if (w->prgbarSca->maximum() != 40 || value == 0) return;
            filed << value;
            stoppableWhileFiling = stoppableWhileFiling || w->cmdChiudi->isEnabled();
        });
        w->txtPassword->setText(QStringLiteral("12345678"));
        w->cmdOk_Click();
        QList<int> expected;
        for (int i = 1; i <= 40; ++i) expected << i;
        QCOMPARE(counts, expected);
        QVERIFY(busyWhileTransferring);
        QCOMPARE(filed.size(), 40);
        QCOMPARE(filed.last(), 40);
        QVERIFY(!stoppableWhileFiling);
        QVERIFY(b.messages.last().startsWith(QStringLiteral("Eventi recuperati!")));
        QCOMPARE(b.rowsOf(QStringLiteral("04-12-2026")), 40);
    }

    // ANNULLA, Escape or the close box while the events come: the download stops, stores
    // nothing, backs the unit out to its top and says so; the window stays for another try.
    void aTransferCanBeStopped_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        const QString italian =
            QStringLiteral("Trasferimento annullato.\r\nNessun evento è stato memorizzato.");
        QTest::newRow("ANNULLA") << "button" << kItaliano << italian;
        QTest::newRow("Escape") << "escape" << kItaliano << italian;
        QTest::newRow("close box, English")
            << "close" << kInglese
            << QStringLiteral("Transfer cancelled.\r\nNo events were stored.");
    }
    void aTransferCanBeStopped() {
        QFETCH(QString, how);
        QFETCH(int, language);
        QFETCH(QString, message);
        sim::SimConfig config = unitWithEvents(300);
        config.language = language;
        Bench b(config);
        Lingua().CaricaLingua(language);
        FrmRecLast* w = b.open();
        QString stoppingText;
        // In the middle of the list.
        connect(w, &OperationWindow::noted, w, [&](const QString& text) {
            if (!text.endsWith(u" 20")) return;
            QCOMPARE(w->cmdChiudi->text(), Lingua()(u"&ANNULLA"));
            QVERIFY(w->cmdChiudi->isEnabled());
            if (how == u"button") w->cmdChiudi->click();
            if (how == u"escape") QTest::keyClick(w, Qt::Key_Escape);
            if (how == u"close") w->close();
            QVERIFY(w->stopAsked());
            QVERIFY(!w->cmdChiudi->isEnabled());
            stoppingText = w->lblTrasfEv->text();
        });
        w->txtPassword->setText(QStringLiteral("12345678"));
        w->cmdOk_Click();

        QCOMPARE(stoppingText, Lingua()(u"Annullamento in corso..."));
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(), message);
        QCOMPARE(b.messages.shown[0].icon, Icon::Information);
        // The window stays, saying what happened, ready for another try.
        QVERIFY(w->isVisible());
        QVERIFY(!w->busy());
        QCOMPARE(w->lblTrasfEv->text(), message);
        QCOMPARE(w->cmdChiudi->text(), Lingua()(u"&CHIUDI"));
        QVERIFY(w->cmdChiudi->isEnabled());
        QVERIFY(w->txtPassword->isEnabled());
        QCOMPARE(w->txtPassword->text(), QStringLiteral("12345678"));
        // Nothing stored; the unit at its top; the presence check back.
        QCOMPARE(b.rowsOf(QStringLiteral("04-12-2026")), 0);
        QCOMPARE(b.unit.level(), sim::Level::Top);
        QVERIFY(b.presenceCheck.checkRunning());
        // Once stopped, the window closes as usual.
        w->cmdChiudi->click();
        QVERIFY(!w->isVisible());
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
