// The connection state after a conversation with the unit went wrong: each unit operation that
// ends with the connection message has the presence check run at once, so the status bar never
// goes on saying "KVR220: ON" for a unit that has stopped answering; a refused password, which
// is an answer, does not.

#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "base/lingua.h"
#include "base/ui/messages.h"
#include "link/ui/frmprobcoll.h"
#include "mainbench.h"
#include "operations/ui/frmalldata.h"
#include "operations/ui/frmbaud.h"
#include "operations/ui/frminspasskvr.h"
#include "operations/ui/frmreclast.h"
#include "registry/ui/userupdate.h"
#include "registry/ui/frmlstutenti.h"
#include "registry/ui/frmpass.h"

using namespace kvr;
using Bench = test::MainBench;

namespace {

using test::kConnection;

template <typename W>
W* openedFrom(Bench& b, QAction* item) {
    item->trigger();
    return b.window().findChild<W*>();
}

// Opens the window of one operation from the main window and starts it with `password`.
using Operation = std::function<void(Bench&, const QString& password)>;

struct OperationCase {
    const char* name;
    Operation start;
    // What the connection message adds: what the failed operation left.
    QString consequence = {};
};

const QList<OperationCase>& operations() {
    static const QList<OperationCase> cases = {
        {"clock",
         [](Bench& b, const QString& password) {
             auto* w = openedFrom<FrmAllData>(b, b.window().mnuAllData);
             QVERIFY(w);
             w->txtPassword->setText(password);
             w->cmdOk_Click();
         }},
        {"unit password",
         [](Bench& b, const QString& password) {
             auto* w = openedFrom<FrmInsPassKvr>(b, b.window().mnuPassKvr220);
             QVERIFY(w);
             w->txtPassAtt->setText(password);
             w->txtPass->setText(QStringLiteral("ABCDEFGH"));
             w->txtConfPass->setText(QStringLiteral("ABCDEFGH"));
             w->cmdOk_Click();
         }},
        {"speed",
         [](Bench& b, const QString& password) {
             auto* w = openedFrom<FrmBaud>(b, b.window().mnuImpBaud);
             QVERIFY(w);
             w->optBaud[1]->setChecked(true);
             w->txtPassword->setText(password);
             w->cmdOk_Click();
         }},
        {"download",
         [](Bench& b, const QString& password) {
             auto* w = openedFrom<FrmRecLast>(b, b.window().mnuRecLastEv);
             QVERIFY(w);
             w->txtPassword->setText(password);
             w->cmdOk_Click();
         },
         QStringLiteral("Nessun evento è stato memorizzato.")},
        {"user update",
         [](Bench& b, const QString& password) {
             FrmLstUtenti* editor = FrmLstUtenti::open(*b.env, &b.window());
             QVERIFY(editor);
             auto* update = editor->findChild<UserUpdate*>();
             editor->cmdScaTx->click();
             QVERIFY(update->frmPass);
             update->frmPass->txtPass->setText(password);
             update->frmPass->cmdOk->click();
             update->tmrPass_Timer();
         },
         QStringLiteral("L'anagrafica non è stata modificata.")},
    };
    return cases;
}

enum class Afterwards {
    StaysSilent,  // the unit says nothing after the failed operation
    AnswersAgain, // the unit answers again once the message is closed
    CheckOff,     // the unit stays silent, the automatic check is off (CHECK=0)
    WrongPassword // the unit answers and refuses the password
};

}  // namespace

Q_DECLARE_METATYPE(Afterwards)

class ConnectionStatusTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    void aFailedOperationChecksThePresenceAtOnce_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<Afterwards>("afterwards");
        const QList<QPair<const char*, Afterwards>> outcomes = {
            {"silent", Afterwards::StaysSilent},
            {"answers again", Afterwards::AnswersAgain},
            {"check off", Afterwards::CheckOff},
            {"wrong password", Afterwards::WrongPassword}};
        for (int i = 0; i < operations().size(); ++i) {
            for (const auto& [name, afterwards] : outcomes)
                QTest::addRow("%s, %s", operations()[i].name, name) << i << afterwards;
        }
    }

    void aFailedOperationChecksThePresenceAtOnce() {
        QFETCH(int, operation);
        QFETCH(Afterwards, afterwards);
        QByteArray settings = test::kSettingsPort1;  // CHECK=5: the next check minutes away
        if (afterwards == Afterwards::CheckOff) settings.replace("CHECK=5", "CHECK=0");
        Bench b(test::unitIn(kItaliano), settings);
        b.plugUnit(1);
        b.window().tmrShow_Timer();
        QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));

        int tabsAtMessage = -1;
        b.messages.whileOpen = [&](const ScriptedMessages::Shown&) {
            tabsAtMessage = b.tabsSentOn(b.conKvr, 1);
            if (afterwards == Afterwards::AnswersAgain) b.unit.setSilent(false);
        };
        const bool wrongPassword = afterwards == Afterwards::WrongPassword;
        b.unit.setSilent(!wrongPassword);
        operations()[operation].start(
            b, wrongPassword ? QStringLiteral("87654321") : QStringLiteral("12345678"));
        const QString& consequence = operations()[operation].consequence;
        const QString connection = consequence.isEmpty()
                                       ? kConnection
                                       : kConnection + QStringLiteral("\r\n") + consequence;
        QCOMPARE(b.messages.last(),
                 wrongPassword ? QStringLiteral("Password errata!") : connection);
        QVERIFY(tabsAtMessage >= 0);
        const int tabsAfter = b.tabsSentOn(b.conKvr, 1) - tabsAtMessage;

        switch (afterwards) {
            case Afterwards::StaysSilent:
                QVERIFY(tabsAfter > 0);
                QCOMPARE(b.panel(3), QStringLiteral("KVR220: OFF"));
                QVERIFY(!b.unitState.Collegato());
                QVERIFY(b.window().objProbColl && b.window().objProbColl->isVisible());
                break;
            case Afterwards::AnswersAgain:
                QVERIFY(tabsAfter > 0);
                QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
                QVERIFY(!b.window().objProbColl);
                QCOMPARE(b.window().supervisor().countdown(), 5);  // the next check a whole interval away
                break;
            case Afterwards::CheckOff:
            case Afterwards::WrongPassword:
                QCOMPARE(tabsAfter, 0);
                QCOMPARE(b.panel(3), QStringLiteral("KVR220: ON"));
                QVERIFY(!b.window().objProbColl);
                break;
        }
    }
};

QTEST_MAIN(ConnectionStatusTest)
#include "connectionstatus_test.moc"
