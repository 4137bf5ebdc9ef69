// The user update seen from the editor: the password window, the question window, the whole
// update through the editor's own controller against the in-process unit, and one update
// through the real serial stack against the kvr220-sim program in two languages.

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "base/lingua.h"
#include "base/ui/messages.h"
#include "db/database.h"
#include "link/detection.h"
#include "link/portmap.h"
#include "link/unitlink.h"
#include "registry/aggiornamento.h"
#include "registry/registro.h"
#include "registry/ui/userupdate.h"
#include "registry/ui/frmagguste.h"
#include "registry/ui/frmlstutenti.h"
#include "registry/ui/frmpass.h"
#include "registry/ui/frmscatx.h"
#include "support/simprogram.h"
#include "support/testenv.h"

using namespace kvr;
using Col = FrmLstUtenti::Colonna;

namespace {

using test::kConnection;
const QString kRefusedList = QStringLiteral(
    "Lista utenti non valida!\r\nLa lista ricevuta dal KVR220 è incompleta o danneggiata: "
    "l'anagrafica non è stata modificata.");

// The registry before every update: "NumUte|Cognome|Nome|Note".
const QStringList kRegistry = {"0001|Rossi|Mario|portineria", "0002|D'Angelo|Anna|badge \"12\"",
                               "0003|Verdi|Luca|ex dipendente"};

sim::SimConfig unitWithUsers(sim::Stage silentFrom = sim::Stage::None) {
    sim::SimConfig c;
    c.users = {
        {QStringLiteral("0001"), {true, false, false, false}, true, QStringLiteral("ROSSI M")},
        {QStringLiteral("0002"), {false, true, false, false}, true, QString()},
        {QStringLiteral("0004"), {true, true, true, true}, false, QStringLiteral("NERI P")}};
    c.silentFrom = silentFrom;
    return c;
}

// Writes kRegistry into a program folder's registry file.
void seedRegistry(const AppPaths& paths, const DbKey& key) {
    Status s;
    auto db = Database::OpenDatabase(paths.path(kAnagrafico), key, &s);
    QVERIFY2(db, qPrintable(s.detail()));
    for (const QString& row : kRegistry) {
        const QStringList f = row.split(u'|');
        QVERIFY(db->Execute(
            {QStringLiteral("INSERT INTO Utenti VALUES (?, ' ', 'X', ' ', ' ', ' ', ?, ?, ?)"),
             {f[0], f[1], f[2], f[3]}}));
    }
}

// "NumUte|UteAb|ChA..ChD|Cognome|Nome|Note" of every row the editor's grid shows.
QStringList gridOf(FrmLstUtenti& editor) {
    const QAbstractItemModel* m = editor.dbgrdDati->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        const auto cell = [&](int c) { return m->index(r, c).data().toString(); };
        rows << cell(Col::NumUte) + u'|' + cell(Col::UteAb) + u'|' + cell(Col::ChA) +
                    cell(Col::ChB) + cell(Col::ChC) + cell(Col::ChD) + u'|' + cell(Col::Cognome) +
                    u'|' + cell(Col::Nome) + u'|' + cell(Col::Note);
    }
    return rows;
}

// Answers the question windows as they come, with these buttons in order, and keeps their
// messages. While a question is up, `during` looks at the rest of the program.
struct Answerer : QObject {
    explicit Answerer(QStringList buttons) : buttons_(std::move(buttons)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* q = qobject_cast<FrmAggUte*>(QApplication::activeModalWidget());
            if (!q || !q->isVisible() || buttons_.isEmpty()) return;
            messages << q->lblMessage->text();
            if (during) during();
            q->findChild<QPushButton*>(buttons_.takeFirst())->click();
        });
        timer_.start(5);
    }
    QStringList messages;
    std::function<void()> during;

  private:
    QStringList buttons_;
    QTimer timer_;
};

// A program folder whose registry holds kRegistry, the in-process unit on port 1 and an
// editor on the registry, with the presence check of a main window.
struct Bench : test::TestEnv {
    explicit Bench(const sim::SimConfig& config = unitWithUsers())
        : TestEnv(config, test::kSettingsPort1) {
        unitState.setCollegato(true);
        conKvr.attach(1, &unit);
        QVERIFY(conKvr.open(1, QStringLiteral("9600,N,8,1")));
        seedRegistry(dir.paths(), stato.key());
        editor = std::make_unique<FrmLstUtenti>(*env);
        editor->resize(900, 600);
        editor->show();
        update = editor->findChild<UserUpdate*>();
        supervise();
        QObject::connect(update, &UserUpdate::finished, update,
                         [this](const Status& s) { ended.append(s); });
    }

    // Presses "AGGIORNA UTENTI", types `password` and confirms; waits for the end.
    void run(const QString& password) {
        editor->cmdScaTx->click();
        QVERIFY(update->frmPass);
        QVERIFY(!editor->isEnabled());
        update->frmPass->txtPass->setText(password);
        update->frmPass->cmdOk->click();
        QVERIFY(editor->isEnabled());
        QVERIFY(update->frmScaTx && update->frmScaTx->isVisible());
        QCOMPARE(update->frmScaTx->windowTitle(), QStringLiteral("Trasferimento Utenti"));
        QCOMPARE(update->frmScaTx->lblTrasfTx->text(), QStringLiteral("Trasferimento Utente: "));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    }

    std::unique_ptr<FrmLstUtenti> editor;
    UserUpdate* update;
    QList<Status> ended;
};

}  // namespace

Q_DECLARE_METATYPE(sim::Stage)
Q_DECLARE_METATYPE(Icon)

class UserUpdateWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Lingua().CaricaLingua(kItaliano); }

    // -----------------------------------------------------------------------------------------
    // The password window

    void passwordWindowResults_data() {
        QTest::addColumn<int>("lingua");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");  // 0: not closed
        QTest::addColumn<QString>("password");
        QTest::newRow("OK with text") << kItaliano << "12345678"
                                      << "ok" << 1 << "12345678";
        QTest::newRow("OK with an empty box does nothing") << kItaliano << ""
                                                           << "ok" << 0 << "";
        QTest::newRow("ANNULLA") << kItaliano << "12345678"
                                 << "annulla" << 2 << "";
        QTest::newRow("close box") << kFrancese << "12345678"
                                   << "close" << 2 << "";
        QTest::newRow("Escape") << kInglese << "12345678"
                                << "escape" << 2 << "";
        QTest::newRow("Enter") << kInglese << "87654321"
                               << "enter" << 1 << "87654321";
    }
    void passwordWindowResults() {
        QFETCH(int, lingua);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(QString, password);
        Lingua().CaricaLingua(lingua);

        FrmPass w;
        QList<QPair<int, QString>> closed;
        connect(&w, &FrmPass::Chiudi, &w, [&](int r, const QString& p) { closed.append({r, p}); });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Password"));
        QCOMPARE(w.txtPass->echoMode(), QLineEdit::Password);
        QCOMPARE(w.txtPass->maxLength(), 8);
        QTest::keyClicks(w.txtPass, typed + "9");  // one more than fits
        QCOMPARE(w.txtPass->text(), (typed + "9").left(8));
        w.txtPass->setText(typed);

        if (how == u"ok") w.cmdOk->click();
        if (how == u"annulla") w.cmdAnnulla->click();
        if (how == u"close") w.close();
        if (how == u"escape") QTest::keyClick(&w, Qt::Key_Escape);
        if (how == u"enter") QTest::keyClick(w.txtPass, Qt::Key_Return);

        if (result == 0) {
            QVERIFY(closed.isEmpty());
            QVERIFY(w.isVisible());
            return;
        }
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed[0].first, result);
        QCOMPARE(closed[0].second, password);
        QVERIFY(!w.isVisible());
        QVERIFY(w.txtPass->text().isEmpty());  // the window keeps no copy
    }

    // -----------------------------------------------------------------------------------------
    // The question window

    void questionWindowAnswers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("ritRisp");
        QTest::newRow("SI") << "cmdSi" << 1;
        QTest::newRow("NO") << "cmdNo" << 2;
        QTest::newRow("SI a tutti") << "cmdSiATutti" << 3;
        QTest::newRow("NO a tutti") << "cmdNoATutti" << 4;
    }
    void questionWindowAnswers() {
        QFETCH(QString, button);
        QFETCH(int, ritRisp);
        FrmAggUte w(QStringLiteral("0007"), QStringLiteral("D'ANGELO"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.lblMessage->text(),
                 QStringLiteral("Aggiornare il cognome dell'utente 0007 con il nome (D'ANGELO) "
                                "memorizzato nell'KVR220 ?"));
        QCOMPARE(w.cmdSiATutti->text(), QStringLiteral("SI &a tutti"));
        QCOMPARE(w.cmdNoATutti->text(), QStringLiteral("NO a &tutti"));
        // Centred across the screen, at a third of its free height.
        const QRect area = w.screen()->availableGeometry();
        const QRect frame = w.frameGeometry();
        QVERIFY(qAbs(frame.left() - (area.left() + (area.width() - frame.width()) / 2)) <= 1);
        QVERIFY(qAbs(frame.top() - (area.top() + (area.height() - frame.height()) / 3)) <= 1);

        // The close box and Escape are no answer.
        w.close();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(w.RitRisp(), 0);

        w.findChild<QPushButton*>(button)->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.RitRisp(), ritRisp);
    }

    void questionWindowSpeaksTheLanguage() {
        Lingua().CaricaLingua(kInglese);
        FrmAggUte w(QStringLiteral("0007"), QStringLiteral("SMITH"));
        QCOMPARE(w.lblMessage->text(),
                 QStringLiteral("Update the user surname 0007 with the name SMITH memorised in "
                                "the KVR220? "));
        QCOMPARE(w.cmdSi->text(), QStringLiteral("&YES"));
    }

    // -----------------------------------------------------------------------------------------
    // The whole update through the editor

    void aCancelledPasswordSendsNothing() {
        Bench b;
        const int before = int(b.conKvr.sent().size());
        b.editor->cmdScaTx->click();
        QVERIFY(b.update->frmPass);
        QVERIFY(!b.editor->isEnabled());
        // Centred across the editor, its top at a third of the height left free.
        const QRect editor = b.editor->frameGeometry();
        const QRect pass = b.update->frmPass->frameGeometry();
        QVERIFY(qAbs(pass.center().x() - editor.center().x()) <= 1);
        QCOMPARE(pass.top(), editor.top() + (editor.height() - pass.height()) / 3);
        b.update->frmPass->cmdAnnulla->click();
        QVERIFY(b.editor->isEnabled());
        QVERIFY(!b.update->frmScaTx);
        QTest::qWait(700);  // past the half second the update would wait
        QCOMPARE(int(b.conKvr.sent().size()), before);
        QVERIFY(b.ended.isEmpty());
        QVERIFY(!b.editor->modified());
    }

    void outcomesThatLeaveTheRegistry_data() {
        QTest::addColumn<sim::Stage>("silentFrom");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Icon>("icon");
        QTest::addColumn<bool>("captureLeft");
        QTest::addColumn<bool>("damagedRow");
        QTest::newRow("wrong password")
            << sim::Stage::None << QStringLiteral("87654321") << QStringLiteral("Password errata!")
            << Icon::Exclamation << false << false;
        // A connection problem says that the registry was not changed.
        const QString unchanged = kConnection + "\r\nL'anagrafica non è stata modificata.";
        QTest::newRow("no answer in the menus") << sim::Stage::Menu << QStringLiteral("12345678")
                                                << unchanged << Icon::Critical << false << false;
        QTest::newRow("no user list") << sim::Stage::List << QStringLiteral("12345678") << unchanged
                                      << Icon::Critical << true << false;
        QTest::newRow("a user row that lost its letters")
            << sim::Stage::None << QStringLiteral("12345678") << kRefusedList << Icon::Critical
            << true << true;
    }
    void outcomesThatLeaveTheRegistry() {
        QFETCH(sim::Stage, silentFrom);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(Icon, icon);
        QFETCH(bool, captureLeft);
        QFETCH(bool, damagedRow);

        sim::SimConfig unit = unitWithUsers(silentFrom);
        // A line break inside the name the unit prints for a user leaves the rest of its row
        // as a row of its own that lost its letters.
        if (damagedRow) unit.users[2].name = QStringLiteral("NERI P\r\n 0009    S");
        Bench b(unit);
        const QStringList before = gridOf(*b.editor);
        b.run(password);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(), message);
        QCOMPARE(b.messages.shown[0].icon, icon);
        // The frame is given back; the registry and the editor are as they were.
        QVERIFY(b.editor->isEnabled());
        // The presence check is back: running, or it ran at once and found the unit gone.
        QVERIFY(b.supervise().checkRunning() || b.supervise().reconnecting());
        QTRY_VERIFY(!b.update->frmScaTx);
        QVERIFY(!b.editor->modified());
        QCOMPARE(gridOf(*b.editor), before);
        QCOMPARE(QFile::exists(b.dir.path(kFileCodTx)), captureLeft);
    }

    void aWorkingCopyThatRefusesTheRebuildIsLeftAsItWas() {
        Bench b;
        b.update->askName = [](const QString&, const QString&) { return RispSiATutti; };
        // Utenti refuses to lose its rows, as a full disk or a damaged file would.
        QVERIFY(b.editor->workingCopy().Execute(
            {QStringLiteral("CREATE TRIGGER guard BEFORE DELETE ON Utenti "
                            "BEGIN SELECT RAISE(ABORT, 'kept'); END")}));
        const QStringList before = gridOf(*b.editor);
        b.run(QStringLiteral("12345678"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(b.ended[0].code(), Code::File);
        // A file of the PC failed, not the unit: the file message names the working copy.
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(),
                 "File mancante o danneggiato!\r\n" + b.editor->workingCopy().path());
        QCOMPARE(gridOf(*b.editor), before);
        QVERIFY(!b.editor->modified());
        QVERIFY(b.editor->isEnabled());
        QVERIFY(b.supervise().checkRunning());
        QVERIFY(QFile::exists(b.dir.path(kFileCodTx)));
    }

    void anUpdateRebuildsTheEditorsUsers() {
        Bench b;
        Answerer answers({QStringLiteral("cmdSi"), QStringLiteral("cmdNo")});
        int framed = 0;
        qsizetype sentAtQuestion = -1;
        answers.during = [&] {
            if (sentAtQuestion < 0) sentAtQuestion = b.conKvr.sent().size();
            // While the questions are asked the update still holds the frame.
            if (!b.editor->isEnabled() && !b.supervise().checkRunning() && b.update->frmScaTx &&
                b.update->frmScaTx->windowTitle() == u"Elaborazione Utenti" &&
                b.update->frmScaTx->lblTrasfTx->text().startsWith(u"Elaborazione Utente: "))
                ++framed;
        };
        const QByteArray registryFile = b.dir.readFile(kAnagrafico);
        b.run(QStringLiteral("12345678"));
        if (QTest::currentTestFailed()) return;
        QVERIFY2(b.ended[0].isOk(), qPrintable(b.ended[0].detail()));
        // What the update did, and that SALVA makes it final.
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(),
                 QStringLiteral("Utenti letti dal KVR220: 3 (nuovi: 1, tolti: 1).\r\nLe modifiche "
                                "diventano definitive con SALVA."));
        QCOMPARE(b.messages.shown[0].icon, Icon::Information);
        QCOMPARE(answers.messages,
                 QStringList({"Aggiornare il cognome dell'utente 0001 con il nome (ROSSI M) "
                              "memorizzato nell'KVR220 ?",
                              "Aggiornare il cognome dell'utente 0004 con il nome (NERI P) "
                              "memorizzato nell'KVR220 ?"}));
        QCOMPARE(framed, 2);
        QCOMPARE(gridOf(*b.editor),
                 QStringList({"0001| |X   |ROSSI M||portineria",
                              "0002| | X  |D'Angelo|Anna|badge \"12\"", "0004|X|XXXX|||"}));
        // Reloaded, modified, the frame given back; the registry file waits for a save.
        QVERIFY(b.editor->modified());
        QVERIFY(b.editor->isEnabled());
        QVERIFY(b.supervise().checkRunning());
        QTRY_VERIFY(!b.update->frmScaTx);
        QVERIFY(!QFile::exists(b.dir.path(kFileCodTx)));
        QCOMPARE(b.dir.readFile(kAnagrafico), registryFile);
        QCOMPARE(b.unit.level(), sim::Level::Top);
        // The dialogue was over when the questions came; after the rebuild, one more ESC.
        QCOMPARE(b.conKvr.sent().size(), sentAtQuestion + 1);
        QCOMPARE(b.conKvr.sent().last().bytes, QByteArray("\x1b"));
        // The search lists follow the new surnames.
        QStringList surnames;
        for (int i = 0; i < b.editor->dbcmbCognome->count(); ++i)
            surnames << b.editor->dbcmbCognome->itemText(i);
        QCOMPARE(surnames, QStringList({"D'Angelo", "ROSSI M"}));
    }

    // The progress window's ANNULLA, Escape or close box while the users come, or before the
    // dialogue began: the update stops, the unit is backed out to its top, the registry and
    // the editor stay as they were, and the message says so.
    void anUpdateCanBeStopped_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("beforeTheDialogue");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        const QString italian =
            QStringLiteral("Trasferimento annullato.\r\nL'anagrafica non è stata modificata.");
        QTest::newRow("ANNULLA") << "button" << false << kItaliano << italian;
        QTest::newRow("Escape") << "escape" << false << kItaliano << italian;
        QTest::newRow("close box, French")
            << "close" << false << kFrancese
            << QStringLiteral(
                   "Transfert annulé.\r\nLes données générales n'ont pas été modifiées.");
        QTest::newRow("ANNULLA before the dialogue") << "button" << true << kItaliano << italian;
    }
    void anUpdateCanBeStopped() {
        QFETCH(QString, how);
        QFETCH(bool, beforeTheDialogue);
        QFETCH(int, language);
        QFETCH(QString, message);
        sim::SimConfig unit = unitWithUsers();
        unit.language = language;
        for (int n = 5; n < 80; ++n)
            unit.users.append({QString::number(n).rightJustified(4, u'0'),
                               {true, false, false, false},
                               true,
                               QString()});
        unit.pieces = sim::Pieces{20, 40, 2, 2};
        Bench b(unit);
        Lingua().CaricaLingua(language);
        const QStringList before = gridOf(*b.editor);
        const qsizetype sentBefore = b.conKvr.sent().size();
        const auto stop = [&] {
            FrmScaTx* w = b.update->frmScaTx;
            QVERIFY(w && w->cmdAnnulla->isEnabled());
            if (how == u"button") w->cmdAnnulla->click();
            if (how == u"escape") QTest::keyClick(w, Qt::Key_Escape);
            if (how == u"close") w->close();
            QVERIFY(w->isVisible());
            QVERIFY(!w->cmdAnnulla->isEnabled());
            QCOMPARE(w->lblTrasfTx->text(), Lingua()(u"Annullamento in corso..."));
        };

        b.editor->cmdScaTx->click();
        b.update->frmPass->txtPass->setText(QStringLiteral("12345678"));
        b.update->frmPass->cmdOk->click();
        QVERIFY(b.update->frmScaTx);
        if (beforeTheDialogue) {
            stop();
        } else {
            // In the middle of the list, while the bar runs as busy.
            connect(b.update->frmScaTx, &FrmScaTx::noted, b.editor.get(), [&](const QString& text) {
                if (!text.endsWith(u" 20")) return;
                QCOMPARE(b.update->frmScaTx->prgTrasfTx->maximum(), 0);
                stop();
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(b.ended.size(), 1, 10000);
        QCOMPARE(b.ended[0].code(), Code::Cancelled);
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(), message);
        QCOMPARE(b.messages.shown[0].icon, Icon::Information);
        QVERIFY(b.editor->isEnabled());
        QTRY_VERIFY(!b.update->frmScaTx);
        QVERIFY(!b.editor->modified());
        QCOMPARE(gridOf(*b.editor), before);
        QCOMPARE(b.unit.level(), sim::Level::Top);
        QVERIFY(b.supervise().checkRunning());
        // Stopped in the half second before the dialogue: not a key was sent.
        if (beforeTheDialogue) QCOMPARE(b.conKvr.sent().size(), sentBefore);
    }

    // -----------------------------------------------------------------------------------------
    // The real serial stack: kvr220-sim on a pseudo-terminal, ConKvr on the link's thread

    void endToEndThroughTheSerialPort_data() {
        QTest::addColumn<int>("lingua");
        QTest::addColumn<QString>("processing");
        QTest::addColumn<QString>("summary");
        QTest::newRow("Italian") << kItaliano << "Elaborazione Utenti"
                                 << "Utenti letti dal KVR220: 3 (nuovi: 1, tolti: 1).\r\nLe "
                                    "modifiche diventano definitive con SALVA.";
        QTest::newRow("English") << kInglese << "Processing Users"
                                 << "Users read from the KVR220: 3 (new: 1, removed: 1).\r\nThe "
                                    "changes become final with SAVE.";
    }
    void endToEndThroughTheSerialPort() {
        QFETCH(int, lingua);
        QFETCH(QString, processing);
        QFETCH(QString, summary);

        // The unit prints its own language's letters: S/A, Y/E.
        test::SimProgram sim({QStringLiteral("--language"), QString::number(lingua),
                              QStringLiteral("--user"), QStringLiteral("0001,1000,1,ROSSI MARIO"),
                              QStringLiteral("--user"), QStringLiteral("0002,0110,0"),
                              QStringLiteral("--user"), QStringLiteral("0010,0001,1,BLU")});
        QVERIFY2(sim.ok(), qPrintable(test::SimProgram::path()));
        test::TempProgramDir dir;
        dir.writeFile(u"\\Porte.stp", "COM1=" + sim.slavePath().toLocal8Bit() + "\r\n");
        dir.writeFile(u"\\Impost.stp",
                      QByteArray(test::kSettingsPort1)
                          .replace("LINGUA=1", "LINGUA=" + QByteArray::number(lingua)));
        dir.writeFile(kPasswordFile, QByteArray(10, ' ') + "\r\n");
        ProgramState stato;
        QVERIFY(Avvio(dir.paths(), kItaliano, Lingua(), stato));
        QCOMPARE(Lingua().lingua(), lingua);
        seedRegistry(dir.paths(), stato.key());
        const auto link = UnitLink::threaded(PortMap::load(dir.paths()));
        UnitState unitState;
        ScriptedMessages messages;
        test::NoPrinters printers;
        Environment env{dir.paths(), stato.imp, stato.key(), *link, unitState, messages, printers};

        // The start of the program: the unit found on its port, in its language.
        QObject context;
        bool detected = false, found = false;
        chkConKVR(*link, stato.imp, &context, [&](bool f) {
            detected = true;
            found = f;
        });
        QTRY_VERIFY_WITH_TIMEOUT(detected, 10000);
        QVERIFY(found);
        unitState.setCollegato(true);

        FrmLstUtenti editor(env);
        editor.show();
        auto* update = editor.findChild<UserUpdate*>();
        UnitSupervisor presenceCheck(
            *link, unitState, std::make_shared<EventStore>(dir.paths(), stato.key()), stato.imp,
            [&] { return stato.imp.MinutiCheck; }, [] { return QDateTime::currentDateTime(); },
            {});
        presenceCheck.setConnected(true);
        QList<Status> ended;
        QStringList captions;
        connect(update, &UserUpdate::finished, update,
                [&](const Status& s) { ended.append(s); });
        Answerer answers({QStringLiteral("cmdSiATutti")});
        answers.during = [&] {
            // The frame still holds while the operator is asked.
            if (update->frmScaTx && !editor.isEnabled() && !presenceCheck.checkRunning())
                captions << update->frmScaTx->windowTitle();
        };

        editor.cmdScaTx->click();
        QVERIFY(update->frmPass);
        update->frmPass->txtPass->setText(QStringLiteral("12345678"));
        update->frmPass->cmdOk->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
        QVERIFY2(ended[0].isOk(), qPrintable(ended[0].detail()));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.last(), summary);
        QCOMPARE(answers.messages.size(), 1);  // yes to all on the first
        QCOMPARE(captions, QStringList{processing});
        QCOMPARE(gridOf(editor),
                 QStringList({"0001| |X   |ROSSI MARIO||portineria",
                              "0002|X| XX |D'Angelo|Anna|badge \"12\"", "0010| |   X|BLU||"}));
        QVERIFY(editor.modified());
        QVERIFY(editor.isEnabled());
        QTRY_VERIFY(presenceCheck.checkRunning());
        QVERIFY(!QFile::exists(dir.path(kFileCodTx)));
        QVERIFY(sim.status().contains("level=top"));
    }
};

QTEST_MAIN(UserUpdateWindowsTest)
#include "userupdate_test.moc"
