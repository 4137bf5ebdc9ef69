// The main window's start with a program password set, and what it does when a settings or
// password file cannot be written.

#include <QSignalSpy>
#include <QtTest>

#include "operations/avvio.h"
#include "app/passwordprogramma.h"
#include "app/ui/frminspass.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "mainbench.h"

using namespace kvr;
using test::kSettingsPort1;
using test::unitIn;
using Bench = test::MainBench;

namespace {

enum Scan { Found, NotFound, Cancelled };

const QString kPassword = QStringLiteral("segreto");

// The message naming a file that could not be written, followed by `seguito`.
QString notWritten(const Bench& b, QStringView file, const QString& seguito) {
    return MessaggioPercorso(L(u"Impossibile scrivere il file:"), b.dir.path(file), seguito);
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    // Whatever the detection does, and whichever ends first, the menus stay disabled until the
    // program password is given.
    void theMenusWaitForThePassword_data() {
        QTest::addColumn<bool>("laterRun");
        QTest::addColumn<int>("scan");
        QTest::addColumn<QString>("answers");     // to the start-up message: R Retry, A Cancel
        QTest::addColumn<bool>("passwordFirst");  // given while a first run still scans
        QTest::newRow("first run, found") << false << int(Found) << "" << false;
        QTest::newRow("first run, found, password first") << false << int(Found) << "" << true;
        QTest::newRow("first run, nothing found") << false << int(NotFound) << "" << false;
        QTest::newRow("first run, nothing found, password first")
            << false << int(NotFound) << "" << true;
        QTest::newRow("first run, scan cancelled") << false << int(Cancelled) << "" << false;
        QTest::newRow("later run, found") << true << int(Found) << "" << false;
        QTest::newRow("later run, not found, Cancel") << true << int(NotFound) << "A" << false;
        QTest::newRow("later run, not found, Retry then Cancel")
            << true << int(NotFound) << "RA" << false;
    }

    void theMenusWaitForThePassword() {
        QFETCH(bool, laterRun);
        QFETCH(int, scan);
        QFETCH(QString, answers);
        QFETCH(bool, passwordFirst);
        Bench b(unitIn(kItaliano), laterRun ? kSettingsPort1 : QByteArray());
        QVERIFY(ScriviRigaPassword(b.dir.paths(), RigaHash(kPassword, 1000)));
        if (scan == NotFound) {
            b.conKvr.setPresent(1, true);
            b.provaCon.setPresent(1, true);
        } else {
            b.plugUnit(1);
        }
        for (const QChar c : answers)
            b.messages.answers << (c == u'R' ? Answer::Retry : Answer::Cancel);

        QVERIFY(!b.window().mainMenusEnabled());  // not even before the start-up sequence
        b.window().tmrShow_Timer();
        if (!laterRun) {
            QVERIFY(b.window().password().prompt);  // asked for at once, beside the scan
            if (passwordFirst) {
                b.givePassword(kPassword);
                QVERIFY(!b.window().mainMenusEnabled());  // the scan still runs
            }
            FrmConKvr* form = b.window().objConKvr;
            if (scan == Cancelled) {
                connect(form->prgFind, &QProgressBar::valueChanged, form, [&b, form](int value) {
                    if (value != 1) return;
                    b.messages.answers = {Answer::Yes};
                    form->cmdAnnulla_Click();
                });
            }
            b.endScan();
        }
        QCOMPARE(b.unitState.Collegato(), scan == Found);
        if (!passwordFirst) {
            QVERIFY(b.window().password().prompt);
            QVERIFY(!b.window().mainMenusEnabled());
            b.givePassword(kPassword);
        }
        QVERIFY(b.window().mainMenusEnabled());
        QVERIFY(b.messages.answers.isEmpty());
    }

    // The unit found is used, but the user learns that it is not remembered, and the next start
    // honestly scans again.
    void aFirstRunWhoseSettingsCannotBeWrittenSaysSo() {
        Bench b(unitIn(kItaliano));
        b.plugUnit(1);
        b.makeUnwritable(u"\\Setup.tmp");
        b.runScan();

        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.shown[0].icon, Icon::Critical);
        QCOMPARE(b.messages.last(),
                 notWritten(b, u"\\Impost.stp",
                            L("Al prossimo avvio il KVR220 verrà cercato di nuovo.")));
        QCOMPARE(b.stato.PrimoAvvio, DetectionMode::FirstRun);
        QVERIFY(!QFile::exists(b.dir.path(u"\\Impost.stp")));
        ProgramState next;
        QVERIFY(Avvio(b.dir.paths(), kItaliano, Lingua(), next));
        QCOMPARE(next.PrimoAvvio, DetectionMode::FirstRun);
    }

    // A unit found from the menu whose settings cannot be stored is used until the program
    // closes, and said so. (A setting changed in its window is not: settingswindows_test.)
    void aDetectedUnitThatCannotBeStoredIsUsedAndSaidSo() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(2);  // on another port than the settings say
        b.window().tmrShow_Timer();
        b.makeUnwritable(u"\\Setup.tmp");
        b.window().mnuImpCom_Click();
        b.endScan();
        QCOMPARE(b.stato.imp.NumCom, 2);
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
        QCOMPARE(b.messages.shown.last().icon, Icon::Critical);
        QCOMPARE(b.messages.last(),
                 notWritten(b, u"\\Impost.stp",
                            L(u"Le impostazioni valgono solo fino alla chiusura del programma.")));
        QCOMPARE(b.dir.readFile(u"\\Impost.stp"), kSettingsPort1);
    }

    // A password that could not be switched off is still the program's: the item says so and
    // still asks for it.
    void aPasswordThatCannotBeSwitchedOffStaysSet() {
        Bench b(unitIn(kItaliano), kSettingsPort1);
        b.plugUnit(1);
        QVERIFY(ScriviRigaPassword(b.dir.paths(), RigaHash(kPassword, 1000)));
        b.window().tmrShow_Timer();
        b.givePassword(kPassword);
        b.makeUnwritable(kPasswordFile);
        b.window().password().promptClosed(FrmPassProg::Risultato::PasswordDisattivata);

        QCOMPARE(b.messages.last(),
                 notWritten(b, kPasswordFile, L(u"La password non è stata disattivata.")));
        QCOMPARE(b.window().mnuAttPass->text(), Lingua()(u"&Disabilitazione Password"));
        b.window().password().itemClicked();
        QVERIFY(b.window().password().prompt);
        QVERIFY(b.window().password().prompt->disattivaPW());
        QVERIFY(!b.window().password().setter);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
