// The main window over a folder opened for consultation (an archive on a read-only share or
// disc): it says so once, talks to no unit, refuses what would write the folder or need the
// unit, and lets the events be searched, looked at and printed and the user list be viewed -
// all without writing a byte into the folder.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "app/usersettings.h"
#include "base/lingua.h"
#include "base/ui/stampareport.h"
#include "events/ui/frmeventi.h"
#include "events/ui/frmeventiodierni.h"
#include "mainbench.h"
#include "registry/ui/frmlstutenti.h"
#include "support/eventfiles.h"
#include "support/folderstate.h"

using namespace kvr;
using test::kSettingsPort1;
using test::unitIn;

namespace {

// A later run's folder with two users and four events on the test PC's date (05/12/2026),
// opened for consultation with the work files in a folder of the test's.
struct Bench : test::MainBench {
    Bench() : MainBench(unitIn(kItaliano), kSettingsPort1) {
        plugUnit(1);
        for (const auto& [num, cognome] : {std::pair{"0001", "Rossi"}, std::pair{"0002", "Verdi"}})
            QVERIFY(test::addUser(dir.paths(), stato.key(), QString::fromUtf8(num),
                                  QString::fromUtf8(cognome), QStringLiteral("Anna")));
        std::vector<test::StoredEvent> events;
        for (int k = 0; k < 4; ++k)
            events.push_back({QStringLiteral("000%1").arg(k % 2 + 1),
                              QTime(9, k).toString(QStringLiteral("HH:mm:ss"))});
        QVERIFY(test::writeDay(dir.paths(), stato.key(), QStringLiteral("05/12/2026"), events));
        env->paths.consultOnly(work.path() + QStringLiteral("/kvr220"));
        QVERIFY(QDir().mkpath(env->paths.workFolder()));
        stato.imp.IndiceStampante = 0;
        printers.names = {QStringLiteral("Ufficio")};
        printers.systemDefault = QStringLiteral("Ufficio");
    }
    QStringList folder() const { return test::folderState(dir.paths().programDir()); }
    QStringList workFiles() const {
        return QDir(env->paths.workFolder()).entryList(QDir::Files | QDir::Hidden);
    }
    template <typename W>
    W* openedBy(QAction* item) {
        item->trigger();
        auto* area = window().findChild<QMdiArea*>(QStringLiteral("mdiArea"));
        for (QMdiSubWindow* sub : area->subWindowList())
            if (auto* w = qobject_cast<W*>(sub->widget())) return w;
        return nullptr;
    }

    QTemporaryDir work;
};

}  // namespace

class ConsultationTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }
    void cleanup() { Lingua().CaricaLingua(kItaliano); }

    void theStartSaysSoOnceAndTalksToNoUnit_data() {
        QTest::addColumn<int>("lingua");
        QTest::addColumn<QString>("title");  // what ends the window's title
        QTest::newRow("it") << kItaliano << QStringLiteral(" - Sola consultazione");
        QTest::newRow("en") << kInglese << QStringLiteral(" - Consultation only");
    }
    void theStartSaysSoOnceAndTalksToNoUnit() {
        QFETCH(int, lingua);
        QFETCH(QString, title);
        Bench b;
        Lingua().CaricaLingua(lingua);
        const QStringList before = b.folder();
        b.window().tmrShow_Timer();
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(), consultationMessage(b.env->paths));
        QVERIFY(b.messages.last().contains(QDir::toNativeSeparators(b.dir.paths().programDir())));
        QVERIFY(b.window().windowTitle().endsWith(title));
        QCOMPARE(QStringLiteral(" - ") + b.panel(4), title);
        QVERIFY(!b.window().objConKvr);
        QVERIFY(b.conKvr.sent().isEmpty());
        QVERIFY(b.provaCon.sent().isEmpty());
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
        QVERIFY(!b.window().supervisor().checkRunning());
        QVERIFY(b.window().mainMenusEnabled());
        b.window().tmrRefresh_Timer();
        QCOMPARE(b.folder(), before);
    }

    // Every item that would talk to the unit or write the folder says why not, and opens
    // nothing.
    void theUnitsItemsAndThePasswordAreRefused() {
        Bench b;
        b.window().tmrShow_Timer();
        const QStringList before = b.folder();
        const int windows = QApplication::topLevelWidgets().size();
        MDIForm1& m = b.window();
        for (QAction* item : {m.mnuImpCom, m.mnuSetupchkKVR, m.mnuAllData, m.mnuImpBaud,
                              m.mnuPassKvr220, m.mnuRecLastEv, m.mnuAttPass}) {
            b.messages.shown.clear();
            item->trigger();
            QCOMPARE(b.messages.last(), consultationMessage(b.env->paths));
            QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        }
        QVERIFY(b.conKvr.sent().isEmpty());
        QCOMPARE(b.folder(), before);
    }

    void theEventsAreSearchedShownAndPrintedAndTheUsersViewed() {
        Bench b;
        b.window().tmrShow_Timer();
        b.messages.shown.clear();
        const QStringList before = b.folder();

        auto* search = b.openedBy<FrmEventi>(b.window().mnuEventi);
        QVERIFY(search);
        search->cmdRicerca->click();
        search->waitForJob();
        QCOMPARE(search->dbgrdDati->model()->rowCount(), 4);
        QCOMPARE(search->dbgrdDati->model()->index(0, 1).data().toString(),
                 QStringLiteral("Rossi"));
        search->cmdStampa_Click();
        QVERIFY(QTest::qWaitFor([] { return stampeInCorso() == 0; }, 20000));
        QCOMPARE(b.printers.documents, 1);

        auto* today = b.openedBy<FrmEventiOdierni>(b.window().mnuEventiOdierni);
        QVERIFY(today);
        const QAbstractItemModel* rows = today->flxgrdEventi->model();
        QTRY_COMPARE_WITH_TIMEOUT(rows->index(3, 1).data().toString(), QStringLiteral("0002"),
                                  2000);
        QVERIFY(rows->index(4, 1).data().toString().isEmpty());

        auto* users = b.openedBy<FrmLstUtenti>(b.window().mnuUtenti);
        QVERIFY(users);
        QVERIFY(users->hasWorkingCopy());
        QCOMPARE(users->dbgrdDati->model()->rowCount(), 2);
        QCOMPARE(users->dbgrdDati->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!users->cmdSalva->isEnabled());
        QVERIFY(!users->cmdScaTx->isEnabled());
        QVERIFY(users->cmdStampa->isEnabled());
        const QString note = L(u"Sola consultazione: la lista utenti non può essere modificata.");
        QCOMPARE(users->lblMessage->text(), note);
        // A move in the grid keeps it.
        users->dbgrdDati->setCurrentIndex(users->dbgrdDati->model()->index(1, 0));
        QCOMPARE(users->lblMessage->text(), note);

        // Nothing went wrong, and the work files are all in the user's folder.
        QCOMPARE(b.messages.shown.size(), 0);
        QCOMPARE(b.workFiles().size(), 4);  // the result, two snapshots, the list's copy
        QCOMPARE(b.folder(), before);
        b.window().findChild<QMdiArea*>(QStringLiteral("mdiArea"))->closeAllSubWindows();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(b.workFiles(), QStringList());
        QCOMPARE(b.folder(), before);
    }

    // A printer chosen, or the number of today's events, holds for the session without a write.
    void theSettingsOfTheSessionAreKeptWithoutAWrite() {
        Bench b;
        const QStringList before = b.folder();
        QVERIFY(setPrinter(b.env->paths, b.stato.imp, 0, QStringLiteral("Ufficio")));
        QCOMPARE(b.stato.imp.printerName, QStringLiteral("Ufficio"));
        QVERIFY(setTodayEvents(b.env->paths, b.stato.imp, 40));
        QCOMPARE(b.stato.imp.NumEvOd, 40);
        QCOMPARE(b.folder(), before);
    }
};

QTEST_MAIN(ConsultationTest)
#include "consultation_test.moc"
