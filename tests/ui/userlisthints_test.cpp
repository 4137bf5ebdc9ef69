// What the user list editor tells the operator besides its grid: the seconds left while
// RICONOSCIMENTO TX listens for a transmitter, that no event came, and, over an empty registry,
// where the users come from.

#include <QtTest>

#include "base/lingua.h"
#include "base/routines.h"
#include "base/ui/messages.h"
#include "db/database.h"
#include "registry/registro.h"
#include "registry/txrecognition.h"
#include "registry/ui/frmlstutenti.h"
#include "support/testenv.h"

using namespace kvr;

namespace {

// A program folder of a first start (an empty registry), the unit connected, an editor on it.
struct Bench : test::TestEnv {
    explicit Bench(int language) {
        unitState.setCollegato(true);
        Lingua().CaricaLingua(language);
    }
    FrmLstUtenti& window() {
        if (!editor) {
            editor = std::make_unique<FrmLstUtenti>(*env);
            editor->show();
        }
        return *editor;
    }
    std::unique_ptr<FrmLstUtenti> editor;
};

void addLanguages() {
    QTest::addColumn<int>("language");
    QTest::newRow("it") << kItaliano;
    QTest::newRow("fr") << kFrancese;
    QTest::newRow("en") << kInglese;
}

}  // namespace

class UserListHintsTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { Lingua().CaricaLingua(kItaliano); }

    void theRecognitionCountsDownThenSaysNoEventCame_data() { addLanguages(); }
    void theRecognitionCountsDownThenSaysNoEventCame() {
        QFETCH(int, language);
        Bench b(language);
        FrmLstUtenti& w = b.window();
        const auto waiting = [](int seconds) {
            return L(u"Azionare ora il trasmettitore (%1 s)").arg(seconds);
        };
        w.cmdRicTx_Click();
        QCOMPARE(w.lblMessage->text(), waiting(10));
        TxRecognition& r = w.txRecognition();
        QVERIFY(r.tmrCountdown.isActive());
        for (int seconds = 9; seconds >= 1; --seconds) {
            r.tmrCountdown_Timer();
            QCOMPARE(w.lblMessage->text(), waiting(seconds));
        }
        r.tmrCountdown_Timer();  // the last second stays until the wait ends
        QCOMPARE(w.lblMessage->text(), waiting(1));

        r.tmrRicOn_Timer();
        QCOMPARE(w.lblMessage->text(), L(u"Nessun evento ricevuto dal KVR220."));
        QVERIFY(!r.tmrCountdown.isActive());
        QVERIFY(w.cmdRicTx->isEnabled());
        QVERIFY(b.messages.shown.isEmpty());
        // A second press starts over from the full wait.
        w.cmdRicTx_Click();
        QCOMPARE(w.lblMessage->text(), waiting(10));
    }

    void anEventEndsTheCountdown() {
        Bench b(kItaliano);
        FrmLstUtenti& w = b.window();
        w.cmdRicTx_Click();
        w.txRecognition().tmrCountdown_Timer();
        b.unitState.eventoRicevuto(QStringLiteral("0042"));
        QVERIFY(!w.txRecognition().tmrCountdown.isActive());
        QVERIFY(!w.lblMessage->text().startsWith(QStringLiteral("Azionare")));
        QVERIFY(w.cmdRicTx->isEnabled());
    }

    void anEmptyRegistrySaysWhereUsersComeFrom_data() { addLanguages(); }
    void anEmptyRegistrySaysWhereUsersComeFrom() {
        QFETCH(int, language);
        Bench b(language);
        FrmLstUtenti& w = b.window();
        QCOMPARE(w.dbgrdDati->model()->rowCount(), 0);
        const QString hint =
            L(u"Nessun utente in anagrafica: AGGIORNA UTENTI li legge dal KVR220.");
        QCOMPARE(w.lblMessage->text(), hint);
        QVERIFY(hint.contains(TogliAmpersand(L(u"AGGIORNA &UTENTI"))));
        // The notice wraps: the window is no wider for it, and stays on a small screen.
        const QSize withHint = w.sizeHint();
        w.lblMessage->clear();
        QCOMPARE(w.sizeHint().width(), withHint.width());
        w.lblMessage->setText(hint);

        // What the user update does: users in the working copy, the grid read again.
        QVERIFY(w.workingCopy().Execute(
            {QStringLiteral("INSERT INTO Utenti VALUES ('0001',' ','X',' ',' ',' ','','','')")}));
        w.reloadData();
        QCOMPARE(w.dbgrdDati->model()->rowCount(), 1);
        QVERIFY(w.lblMessage->text().isEmpty());
    }

    void aRegistryWithUsersHasNoHint() {
        Bench b(kItaliano);
        Status s;
        auto db = Database::OpenDatabase(b.dir.path(kAnagrafico), b.stato.key(), &s);
        QVERIFY(db && db->Execute({QStringLiteral(
                          "INSERT INTO Utenti VALUES ('0001',' ','X',' ',' ',' ','','','')")}));
        db.reset();
        QVERIFY(b.window().lblMessage->text().isEmpty());
    }
};

QTEST_MAIN(UserListHintsTest)
#include "userlisthints_test.moc"
