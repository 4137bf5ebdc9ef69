// The four windows that talk to the unit (clock, line speed, unit password, download) as an
// operator first sees them: over the centre of the main window, saying what they will do, and
// with a progress bar only while the unit is being talked to.

#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "base/lingua.h"
#include "base/ui/messages.h"
#include "events/eventstore.h"
#include "operations/ui/frmalldata.h"
#include "operations/ui/frmbaud.h"
#include "operations/ui/frminspasskvr.h"
#include "operations/ui/frmreclast.h"
#include "support/testenv.h"

using namespace kvr;

namespace {

sim::SimConfig unitIn(int language) {
    sim::SimConfig c;
    c.language = language;
    return c;
}

// The unit connected on port 1, speaking `language`, and a stand-in for the main window, away
// from the screen's corner.
struct Bench : test::TestEnv {
    explicit Bench(int language = kItaliano) : TestEnv(unitIn(language), test::kSettingsPort1) {
        Lingua().CaricaLingua(language);
        plugUnit(1);
        QVERIFY(conKvr.open(1, QStringLiteral("9600,N,8,1")));
        unitState.setCollegato(true);
        store = std::make_shared<EventStore>(dir.paths(), stato.key());
        main.setGeometry(40, 30, 1000, 700);
        main.show();
    }
    std::shared_ptr<EventStore> store;
    QWidget main;
};

struct WindowCase {
    const char* name;
    const char16_t* explanation;  // the row the window opens with
    // Opens the window and fills in what OK needs.
    std::function<OperationWindow*(Bench&)> open;
    std::function<void(OperationWindow*)> ok;
};

template <typename W>
W* shown(W* w) {
    w->show();
    return w;
}

const QList<WindowCase>& windowCases() {
    static const QList<WindowCase> cases = {
        {"clock", u"Data e ora del PC che verranno inviate al KVR220:",
         [](Bench& b) { return shown(new FrmAllData(*b.env, &b.main)); },
         [](OperationWindow* w) {
             auto* f = static_cast<FrmAllData*>(w);
             f->txtPassword->setText(QStringLiteral("12345678"));
             f->cmdOk_Click();
         }},
        {"speed", u"Il KVR220 userà la nuova velocità dopo la pressione del suo tasto RESET.",
         [](Bench& b) { return shown(new FrmBaud(*b.env, &b.main)); },
         [](OperationWindow* w) {
             auto* f = static_cast<FrmBaud*>(w);
             f->optBaud[1]->setChecked(true);
             f->txtPassword->setText(QStringLiteral("12345678"));
             f->cmdOk_Click();
         }},
        {"unit password", u"La password del KVR220 verrà sostituita da quella nuova.",
         [](Bench& b) { return shown(new FrmInsPassKvr(*b.env, &b.main)); },
         [](OperationWindow* w) {
             auto* f = static_cast<FrmInsPassKvr*>(w);
             f->txtPassAtt->setText(QStringLiteral("12345678"));
             f->txtPass->setText(QStringLiteral("ABCDEFGH"));
             f->txtConfPass->setText(QStringLiteral("ABCDEFGH"));
             f->cmdOk_Click();
         }},
        {"download",
         u"Gli eventi memorizzati nel KVR220 verranno copiati nei file dei loro giorni; quelli "
         u"già copiati non vengono ripetuti.",
         [](Bench& b) { return shown(new FrmRecLast(*b.env, b.store, &b.main)); },
         [](OperationWindow* w) {
             auto* f = static_cast<FrmRecLast*>(w);
             f->txtPassword->setText(QStringLiteral("12345678"));
             f->cmdOk_Click();
         }},
    };
    return cases;
}

}  // namespace

class OperationWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    void eachWindowIsPlacedExplainedAndShowsItsProgressOnlyWhileItWorks_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("language");
        for (int i = 0; i < windowCases().size(); ++i) {
            for (int language : {kItaliano, kInglese})
                QTest::addRow("%s, %s", windowCases()[i].name, language == kItaliano ? "it" : "en")
                    << i << language;
        }
    }

    void eachWindowIsPlacedExplainedAndShowsItsProgressOnlyWhileItWorks() {
        QFETCH(int, index);
        QFETCH(int, language);
        const WindowCase& c = windowCases()[index];
        Bench b(language);
        OperationWindow* w = c.open(b);
        QVERIFY(QTest::qWaitForWindowExposed(w));

        // Over the centre of the main window: well below its menu bar.
        const QPoint centre = w->frameGeometry().center();
        const QPoint mainCentre = b.main.frameGeometry().center();
        QVERIFY2(qAbs(centre.x() - mainCentre.x()) <= 1 && qAbs(centre.y() - mainCentre.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2 against %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(mainCentre.x())
                                .arg(mainCentre.y())));

        auto* explanation = w->findChild<QLabel*>(QStringLiteral("lblSpiegazione"));
        QVERIFY(explanation && explanation->isVisible());
        QCOMPARE(explanation->text(), L(c.explanation));

        // No empty box before OK: the bar is hidden, its place kept, and named.
        const QList<QProgressBar*> bars = w->findChildren<QProgressBar*>();
        QCOMPARE(bars.size(), 1);
        QProgressBar* bar = bars.first();
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->accessibleName(), L(u"Avanzamento"));
        const QSize size = w->size();
        int seenWhileWorking = 0;
        connect(bar, &QProgressBar::valueChanged, w, [&] {
            if (bar->isVisible() && bar->isTextVisible()) ++seenWhileWorking;
        });
        QPointer<OperationWindow> alive(w);
        c.ok(w);
        QVERIFY(seenWhileWorking > 0);
        // It went well: its first message is the outcome's, not a problem's.
        QVERIFY(!b.messages.shown.isEmpty());
        QCOMPARE(b.messages.shown.first().icon, Icon::Information);
        if (alive) {
            QVERIFY(!bar->isVisible());
            QCOMPARE(w->size(), size);
        }
    }

    // The clock window shows the date and time it will send, as they run, and sends them.
    void theClockWindowShowsWhatItWillSend() {
        Bench b;
        b.now = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3));
        auto* w = new FrmAllData(*b.env, &b.main);
        w->show();
        QCOMPARE(w->lblDataOra->text(), QStringLiteral("05/03/2026  09:07:03"));
        QVERIFY(w->tmrDataOra.isActive());
        b.now = b.now.addSecs(2);
        w->tmrDataOra_Timer();
        QCOMPARE(w->lblDataOra->text(), QStringLiteral("05/03/2026  09:07:05"));
        w->txtPassword->setText(QStringLiteral("12345678"));
        w->cmdOk_Click();
        QCOMPARE(b.messages.last(), QStringLiteral("Data e ora aggiornate!"));
        QCOMPARE(b.unit.unitClock(b.clock.nowMs()).toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss")),
                 QStringLiteral("05/03/2026  09:07:05"));
    }
};

QTEST_MAIN(OperationWindowsTest)
#include "operationwindows_test.moc"
