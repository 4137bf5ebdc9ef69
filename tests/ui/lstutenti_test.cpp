// The user list editor over a real program folder: the working copy it edits, saving (with
// the backup) and discarding, the questions on closing, the 15-character rule, the search
// boxes, and the transmitter recognition, also with a live event from the in-process unit.
// Longer than most files: the window tests build one program per file, and every case here
// shares the one fixture of a seeded registry, so splitting would repeat it.

#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app/ui/mdiform1.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "db/database.h"
#include "registry/registro.h"
#include "registry/ui/frmlstutenti.h"
#include "support/testenv.h"

using namespace kvr;
using Col = FrmLstUtenti::Colonna;

namespace {

struct Utente {
    const char* numUte;
    const char* flags;  // UteAb, ChA, ChB, ChC, ChD
    const char* cognome;
    const char* nome;
    const char* note;
};

// Two users share a surname, one has no surname, one no name; one surname came from the unit
// longer than the editor lets anyone type.
const Utente kUtenti[] = {
    {"0001", " XX  ", "Rossi", "Mario", ""}, {"0002", "XX X ", "Bianchi", "Anna", "portiere"},
    {"0003", " X   ", "", "Luca", ""},       {"0004", "  X X", "Rossi", "Paolo", ""},
    {"0005", " XXXX", "Verdi", "", ""},      {"0006", " X   ", "Amministrazione Centrale", "", ""},
};

// A program folder whose registry holds kUtenti, and an editor window on it.
struct Bench : test::TestEnv {
    // Sets the unit's connection state before anything else, then writes every row of kUtenti into
    // the registry file inside one transaction. The registry is ready before any window opens on
    // it.
    explicit Bench(bool collegato = false, sim::SimConfig unitConfig = {},
                   const QByteArray& settings = {})
        : TestEnv(std::move(unitConfig), settings) {
        // The editor's unit buttons take their enabled state from this when the window opens, so
        // it must be set before window() is first called.
        unitState.setCollegato(collegato);
        Status s;
        auto db = Database::OpenDatabase(dir.path(kAnagrafico), stato.key(), &s);
        QVERIFY(db->BeginTrans());
        for (const Utente& u : kUtenti) {
            // The five flag characters are split by position. For user 0002, "XX X " gives UteAb
            // 'X', ChA 'X', ChB ' ', ChC 'X', ChD ' '.
            const QString f = QString::fromLatin1(u.flags);
            // The placeholder order is NumUte, the five flags, Cognome, Nome, Note. The later raw
            // INSERT of user 0009 relies on the same column order.
            QVERIFY(
                db->Execute({QStringLiteral("INSERT INTO Utenti VALUES (?,?,?,?,?,?,?,?,?)"),
                             {QString::fromLatin1(u.numUte), f.mid(0, 1), f.mid(1, 1), f.mid(2, 1),
                              f.mid(3, 1), f.mid(4, 1), QString::fromLatin1(u.cognome),
                              QString::fromLatin1(u.nome), QString::fromLatin1(u.note)}}));
        }
        QVERIFY(db->CommitTrans());
    }

    // Creates and shows the editor only on the first call. Later calls return that same window
    // even after a save or close has hidden it, which lets the cases check isVisible() afterwards.
    FrmLstUtenti& window() {
        if (!editor) {
            editor = std::make_unique<FrmLstUtenti>(*env);
            editor->show();
        }
        return *editor;
    }
    // A fresh window, as the operator opening the list again.
    FrmLstUtenti& reopen() {
        // Destroys the current window before building the new one, so this Bench never holds two
        // editors at once.
        editor.reset();
        return window();
    }

    // "NumUte Cognome/Nome/Note" of every user of a registry file, in number order.
    QStringList users(QStringView file) const {
        // Opens the file independently of any editor. If it cannot be opened, a one-entry list
        // with the reason is returned so the comparison shows it.
        Status s;
        auto db = Database::OpenDatabase(dir.path(file), stato.key(), &s);
        if (!db) return {QStringLiteral("cannot open: ") + s.detail()};
        auto rs = db->OpenRecordset({QStringLiteral("SELECT * FROM Utenti ORDER BY NumUte")},
                                    RecordsetType::Snapshot, &s);
        QStringList out;
        // A null recordset ends the loop at once and yields an empty list. Empty fields leave
        // their separators side by side, as in "0005 Verdi//".
        for (; rs && !rs->Eof(); rs->MoveNext())
            out << rs->Field(u"NumUte") + u' ' + rs->Field(u"Cognome") + u'/' + rs->Field(u"Nome") +
                       u'/' + rs->Field(u"Note");
        return out;
    }
    // The editor's working copy, the one work file of the folder.
    bool workingCopyExists() const { return !dir.workFiles().isEmpty(); }

    // Null until window() is called, and again briefly inside reopen().
    std::unique_ptr<FrmLstUtenti> editor;
};

// Searches the grid's model row by row on the number column, so rows follow the model's order, not
// kUtenti. It returns -1 when the number is absent, as checked after a user is deleted.
int rowOf(FrmLstUtenti& w, const char* numUte) {
    const QAbstractItemModel* m = w.dbgrdDati->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, Col::NumUte).data().toString() == QLatin1String(numUte)) return r;
    return -1;
}

// Types into a cell the way the grid's editor takes it, and leaves the cell.
void typeInto(FrmLstUtenti& w, const char* numUte, int column, const QString& text) {
    // Writes through the model's setData rather than a cell editor. An unknown number gives row -1
    // and an invalid index, so setData fails and the QVERIFY fails the case.
    const QModelIndex index = w.dbgrdDati->model()->index(rowOf(w, numUte), column);
    QVERIFY(w.dbgrdDati->model()->setData(index, text));
}

// Reads the number column of the current row, whatever column is current. The search and
// recognition cases keep the Note or Nome column current.
QString currentUser(FrmLstUtenti& w) {
    const QModelIndex c = w.dbgrdDati->currentIndex();
    return w.dbgrdDati->model()->index(c.row(), Col::NumUte).data().toString();
}

// The entry `occurrence` (0 the first) of the box's list whose text is `text`.
int entryOf(QComboBox* box, const QString& text, int occurrence = 0) {
    // The post-decrement compares the count before lowering it. With two "Rossi" entries and
    // occurrence 1, the first match tests 1==0 and leaves 0, and the second tests 0==0 and is
    // returned. -1 means no such entry.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == text && occurrence-- == 0) return i;
    return -1;
}

// Every item text of the box, in the box's own order, so the cases can check both content and
// sorting.
QStringList entries(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// What users() returns for the registry as seeded; entry i is user number i+1. The cases copy this
// list and overwrite only the entries a save should change.
const QString kUnchanged[] = {
    QStringLiteral("0001 Rossi/Mario/"), QStringLiteral("0002 Bianchi/Anna/portiere"),
    QStringLiteral("0003 /Luca/"),       QStringLiteral("0004 Rossi/Paolo/"),
    QStringLiteral("0005 Verdi//"),      QStringLiteral("0006 Amministrazione Centrale//"),
};
QStringList unchanged() {
    return QStringList(std::begin(kUnchanged), std::end(kUnchanged));
}

}  // namespace

class LstUtentiTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before every case and every data row, so each one compares its texts against the
    // Italian strings.
    void init() { Lingua().CaricaLingua(kItaliano); }

    void showsTheWorkingCopyInNineColumns() {
        Bench b;
        FrmLstUtenti& w = b.window();
        // Opening the editor is what creates the working copy; the registry file itself is not
        // what the grid shows.
        QCOMPARE(w.windowTitle(), QStringLiteral("Lista Utenti"));
        QVERIFY(b.workingCopyExists());

        const QAbstractItemModel* m = w.dbgrdDati->model();
        const QStringList headers = {"Numero Utente", "CHA",
                                     "CHB",           "CHC",
                                     "CHD",           "Cognome Utente",
                                     "Nome Utente",   "Informazioni Aggiuntive",
                                     "Disabilitato"};
        QCOMPARE(m->columnCount(), 9);
        for (int c = 0; c < 9; ++c)
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), headers[c]);
        // One row per seeded user, including the users with an empty surname or name.
        QCOMPARE(m->rowCount(), 6);
        // Joins the nine cells of a row with '|' so a whole row can be compared at once.
        const auto row = [&](int r) {
            QStringList cells;
            for (int c = 0; c < 9; ++c) cells << m->index(r, c).data().toString();
            return cells.join(u'|');
        };
        // Row 1 is user 0002 with flags "XX X ". CHA to CHD show flag positions 1 to 4 (X, blank,
        // X, blank), and position 0, UteAb, is shown last as Disabilitato.
        QCOMPARE(row(1), QStringLiteral("0002|X| |X| |Bianchi|Anna|portiere|X"));
        // A surname from the unit is shown whole, longer than anyone can type it.
        QCOMPARE(row(5), QStringLiteral("0006|X| | | |Amministrazione Centrale||| "));

        // Empty surnames and names are not in the lists; both boxes start empty.
        QCOMPARE(entries(w.dbcmbCognome),
                 QStringList({"Amministrazione Centrale", "Bianchi", "Rossi", "Rossi", "Verdi"}));
        // Sorted like the surnames, one entry per user rather than per distinct text. Luca, the
        // user without a surname, is listed; Verdi, without a name, gives no entry here.
        QCOMPARE(entries(w.dbcmbNome), QStringList({"Anna", "Luca", "Mario", "Paolo"}));
        QCOMPARE(w.dbcmbCognome->currentText(), QString());
        QCOMPARE(w.dbcmbNome->currentText(), QString());
        // Opening and filling the grid does not count as a change.
        QVERIFY(!w.modified());
        QVERIFY(b.messages.shown.isEmpty());
    }

    // -----------------------------------------------------------------------------------------
    // Saving and discarding

    void twoSavesKeepTheRegistryBeforeTheSecondInTheBackup() {
        Bench b;
        typeInto(b.window(), "0005", Col::Cognome, QStringLiteral("D'Angelo"));
        typeInto(b.window(), "0002", Col::Note, QStringLiteral("dice \"ciao\""));
        QVERIFY(b.window().modified());
        QCOMPARE(b.users(kAnagrafico), unchanged());  // nothing reaches the registry before
        // Saving writes the registry, puts its previous content in the backup, hides the window
        // and removes its working copy.
        b.window().cmdSalva_Click();
        QVERIFY(!b.window().isVisible());
        QVERIFY(!b.workingCopyExists());
        QStringList first = unchanged();
        // Entry 1 is user 0002 and entry 4 is user 0005, the two cells edited above.
        first[1] = QStringLiteral("0002 Bianchi/Anna/dice \"ciao\"");
        first[4] = QStringLiteral("0005 D'Angelo//");
        QCOMPARE(b.users(kAnagrafico), first);
        QCOMPARE(b.users(kAnaBack), unchanged());

        // The quoted texts come back and are found.
        FrmLstUtenti& w = b.reopen();
        QCOMPARE(w.dbgrdDati->model()->index(rowOf(w, "0002"), Col::Note).data().toString(),
                 QStringLiteral("dice \"ciao\""));
        // Typing a full surname containing an apostrophe into the surname box moves the grid to
        // that user.
        QTest::keyClicks(w.dbcmbCognome->lineEdit(), QStringLiteral("D'Angelo"));
        QCOMPARE(currentUser(w), QStringLiteral("0005"));

        typeInto(w, "0001", Col::Nome, QStringLiteral("Mario Luigi"));
        w.cmdSalva_Click();
        QStringList second = first;
        second[0] = QStringLiteral("0001 Rossi/Mario Luigi/");
        QCOMPARE(b.users(kAnagrafico), second);
        // After the second save the backup holds the result of the first save, not the original
        // seed, so only one earlier state is kept.
        QCOMPARE(b.users(kAnaBack), first);
    }

    void savingWithoutChangesStillWritesRegistryAndBackup() {
        Bench b;
        // No backup exists in a freshly seeded folder, so the save below is what creates it.
        QVERIFY(!QFile::exists(b.dir.path(kAnaBack)));
        b.window().cmdSalva_Click();
        QVERIFY(b.messages.shown.isEmpty());  // no question
        QVERIFY(!b.window().isVisible());
        QCOMPARE(b.users(kAnaBack), unchanged());
        QCOMPARE(b.users(kAnagrafico), unchanged());
    }

    // A second copy of the program (another owner of work files) edits the list of the same
    // folder at the same time: each window edits a working copy of its own, and the save that
    // comes after the other one's asks before it replaces what that one saved.
    void twoProgramsEditTheirOwnCopiesAndTheLaterSaveAsks_data() {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("replace anyway") << Answer::Yes;
        QTest::newRow("do not replace") << Answer::No;
    }
    void twoProgramsEditTheirOwnCopiesAndTheLaterSaveAsks() {
        QFETCH(Answer, answer);
        Bench b;
        // A copy of the environment that differs only in its work file owner, standing for another
        // program on the same folder.
        Environment secondProgram = *b.env;
        secondProgram.paths.setWorkFileOwner(b.env->paths.workFileOwner() + 1);
        FrmLstUtenti& mine = b.window();
        typeInto(mine, "0001", Col::Cognome, QStringLiteral("Russo"));
        {
            // The other one opens the list, edits it and gives up: my working copy stays.
            FrmLstUtenti theirs(secondProgram);
            // Each owner gets its own working copy, so two work files exist while both windows are
            // open.
            QCOMPARE(b.dir.workFiles().size(), 2);
            typeInto(theirs, "0002", Col::Note, QStringLiteral("scartato"));
            // Yes confirms the discard question that ANNULLA asks when there are changes.
            b.messages.answers = {Answer::Yes};
            theirs.cmdChiudi_Click();
        }
        // The other window's working copy is gone after it discarded; mine, with its unsaved edit,
        // remains.
        QCOMPARE(b.dir.workFiles().size(), 1);
        QStringList theirList = unchanged();
        theirList[2] = QStringLiteral("0003 /Luca/salvato");
        {
            // It opens the list again and saves it: nothing to ask, nobody saved meanwhile.
            FrmLstUtenti theirs(secondProgram);
            typeInto(theirs, "0003", Col::Note, QStringLiteral("salvato"));
            // Clears earlier questions so the check below sees only what this save asks.
            b.messages.shown.clear();
            theirs.cmdSalva_Click();
            QVERIFY(b.messages.shown.isEmpty());
        }
        QCOMPARE(b.users(kAnagrafico), theirList);

        // My save comes after theirs and has to ask. The queued answer decides whether theirs is
        // overwritten.
        b.messages.answers = {answer};
        mine.cmdSalva_Click();
        // Exactly one question, the overwrite warning, with no other message around it.
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(),
                 QStringLiteral("L'anagrafica è stata modificata da un altro programma dopo "
                                "l'apertura di questa finestra.\r\nSalvando, quelle modifiche "
                                "andranno perse.\r\nSostituirla comunque ?"));
        QCOMPARE(b.messages.shown[0].icon, Icon::Exclamation);
        QCOMPARE(b.messages.shown[0].buttons, Buttons::YesNo);
        QStringList myList = unchanged();
        myList[0] = QStringLiteral("0001 Russo/Mario/");
        // Yes writes my copy over theirs, and their saved state moves into the backup. My list
        // does not carry their note on 0003.
        if (answer == Answer::Yes) {
            QVERIFY(!mine.isVisible());
            QCOMPARE(b.users(kAnagrafico), myList);
            QCOMPARE(b.users(kAnaBack), theirList);  // what was replaced is in the backup
            QVERIFY(!b.workingCopyExists());
        } else {
            // Nothing written: the window stays on its working copy with its changes.
            QVERIFY(mine.isVisible());
            QVERIFY(mine.modified());
            QCOMPARE(b.users(kAnagrafico), theirList);
            QVERIFY(b.workingCopyExists());
        }
    }

    void annullaWithoutChangesLeavesTheRegistryByteForByte() {
        Bench b;
        // The raw bytes are compared, not just the rows, so any rewrite of the file would show.
        const QByteArray before = b.dir.readFile(kAnagrafico);
        b.window().cmdChiudi_Click();
        // Closing an unchanged list asks nothing at all.
        QVERIFY(b.messages.shown.isEmpty());
        QVERIFY(!b.window().isVisible());
        QVERIFY(!b.workingCopyExists());
        QCOMPARE(b.dir.readFile(kAnagrafico), before);
    }

    void aFailedSaveSaysSoAndKeepsTheWork() {
        Bench b;
        const QByteArray before = b.dir.readFile(kAnagrafico);
        FrmLstUtenti& w = b.window();
        typeInto(w, "0003", Col::Cognome, QStringLiteral("Neri"));
        // Selecting the new surname moves the grid to user 0003. This gives a position that must
        // survive the failed save.
        w.dbcmbCognome->setCurrentIndex(entryOf(w.dbcmbCognome, QStringLiteral("Neri")));
        // The backup cannot be written: a folder stands where it goes.
        QDir().mkpath(b.dir.path(kAnaBack));
        w.cmdSalva_Click();

        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.shown[0].icon, Icon::Critical);
        // The error names the backup file that could not be written.
        QVERIFY2(b.messages.last().contains(QStringLiteral("AnaBack.kvr")),
                 qPrintable(b.messages.last()));
        QVERIFY(w.isVisible());
        QVERIFY(w.modified());
        // When the backup cannot be written, the registry is left exactly as it was.
        QCOMPARE(b.dir.readFile(kAnagrafico), before);
        // Still on the working copy, where it was, and still editable.
        QCOMPARE(currentUser(w), QStringLiteral("0003"));
        QCOMPARE(w.dbcmbCognome->currentText(), QStringLiteral("Neri"));
        typeInto(w, "0004", Col::Note, QStringLiteral("nuovo"));

        // Once the folder is removed the same window saves again. The save carries both the edit
        // made before the failure and the one made after it.
        QVERIFY(QDir(b.dir.path(kAnaBack)).removeRecursively());
        w.cmdSalva_Click();
        QVERIFY(!w.isVisible());
        QStringList saved = unchanged();
        saved[2] = QStringLiteral("0003 Neri/Luca/");
        saved[3] = QStringLiteral("0004 Rossi/Paolo/nuovo");
        QCOMPARE(b.users(kAnagrafico), saved);
    }

    // ANNULLA asks a Yes/No discard question; the close box asks Yes/No/Cancel about saving.
    // staysOpen and saved give the expected outcome of each answer.
    void closingWithChangesAsks_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<bool>("saved");
        QTest::newRow("ANNULLA, No keeps the window") << false << Answer::No << true << false;
        QTest::newRow("ANNULLA, Yes discards") << false << Answer::Yes << false << false;
        QTest::newRow("close box, Yes saves") << true << Answer::Yes << false << true;
        QTest::newRow("close box, No discards") << true << Answer::No << false << false;
        QTest::newRow("close box, Cancel keeps the window")
            << true << Answer::Cancel << true << false;
    }
    void closingWithChangesAsks() {
        QFETCH(bool, closeBox);
        QFETCH(Answer, answer);
        QFETCH(bool, staysOpen);
        QFETCH(bool, saved);
        Bench b;
        const QByteArray before = b.dir.readFile(kAnagrafico);
        FrmLstUtenti& w = b.window();
        // User 0001 is row 0, which the check at the end reads back.
        typeInto(w, "0001", Col::Cognome, QStringLiteral("Russo"));
        // One queued answer for the single question the close is expected to ask.
        b.messages.answers = {answer};
        // close() goes through the window's close event, the path of the close box;
        // cmdChiudi_Click() is the ANNULLA button.
        if (closeBox)
            w.close();
        else
            w.cmdChiudi_Click();

        QCOMPARE(b.messages.shown.size(), 1);
        const auto& asked = b.messages.shown[0];
        QCOMPARE(asked.icon, Icon::Question);
        if (closeBox) {
            QCOMPARE(asked.text, QStringLiteral("Salvare i cambiamenti alla lista utenti ?"));
            QCOMPARE(asked.buttons, Buttons::YesNoCancel);
        } else {
            QCOMPARE(asked.text, QStringLiteral("Attenzione: tutti i cambiamenti verranno "
                                                 "annullati!\r\nContinuare ?"));
            QCOMPARE(asked.buttons, Buttons::YesNo);
        }
        // The window and its working copy live together: whenever the window stays open, its copy
        // still exists.
        QCOMPARE(w.isVisible(), staysOpen);
        QCOMPARE(b.workingCopyExists(), staysOpen);
        if (saved) {
            QCOMPARE(b.users(kAnagrafico).first(), QStringLiteral("0001 Russo/Mario/"));
        } else {
            QCOMPARE(b.dir.readFile(kAnagrafico), before);
        }
        if (staysOpen)  // the change is still there to be saved
            QCOMPARE(w.dbgrdDati->model()->index(0, Col::Cognome).data().toString(),
                     QStringLiteral("Russo"));
    }

    void theMainWindowOpensOneEditorAndItsCloseAsksIt() {
        // Port settings are given but no unit is plugged, so start-up finds no unit.
        Bench b(false, {}, test::kSettingsPort1);
        MDIForm1 main(*b.env, b.stato);
        main.resize(1200, 900);
        main.show();
        main.tmrShow_Timer();  // the start-up ends without a unit; the close box works from now
        // The menu opens the list as an MDI subwindow of the main window.
        main.mnuUtenti->trigger();
        auto* area = main.findChild<QMdiArea*>(QStringLiteral("mdiArea"));
        QCOMPARE(area->subWindowList().size(), 1);
        QMdiSubWindow* sub = area->subWindowList().first();
        auto* w = qobject_cast<FrmLstUtenti*>(sub->widget());
        QVERIFY(w);
        // A third of the free width and height of the area.
        QCOMPARE(sub->x(), std::max(0, (area->width() - sub->width()) / 3));
        QCOMPARE(sub->y(), std::max(0, (area->height() - sub->height()) / 3));
        // Triggering the menu again with the editor open adds no second subwindow.
        main.mnuUtenti->trigger();
        QCOMPARE(area->subWindowList().size(), 1);

        typeInto(*w, "0002", Col::Nome, QStringLiteral("Anna Maria"));
        // Cancel on the editor's save question makes the whole main window refuse to close.
        b.messages.answers = {Answer::Cancel};
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        QVERIFY(w->isVisible());
        QCOMPARE(b.messages.last(), QStringLiteral("Salvare i cambiamenti alla lista utenti ?"));

        // Yes saves the list and lets the main window close, with the working copy removed.
        b.messages.answers = {Answer::Yes};
        QVERIFY(main.close());
        QCOMPARE(b.users(kAnagrafico)[1], QStringLiteral("0002 Bianchi/Anna Maria/portiere"));
        QVERIFY(!b.workingCopyExists());
    }

    // -----------------------------------------------------------------------------------------
    // Editing

    void onlyTextColumnsTakeTypingAndStopAtFifteen_data() {
        // One data row per grid column. Only the surname, name and note columns are expected to
        // open a text editor.
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("typed");
        for (int c = 0; c < UserGridModel::NumColonne; ++c) {
            const bool text = c == Col::Cognome || c == Col::Nome || c == Col::Note;
            QTest::addRow("column %d", c) << c << text;
        }
    }
    void onlyTextColumnsTakeTypingAndStopAtFifteen() {
        QFETCH(int, column);
        QFETCH(bool, typed);
        Bench b;
        FrmLstUtenti& w = b.window();
        // User 0003 has an empty surname and note, so the typed texts start from empty cells.
        const QModelIndex cell = w.dbgrdDati->model()->index(rowOf(w, "0003"), column);
        const QString before = cell.data().toString();
        w.dbgrdDati->setCurrentIndex(cell);
        // For a column that cannot be edited, the view logs this warning from edit(), so the case
        // declares it as expected.
        if (!typed) QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        w.dbgrdDati->edit(cell);
        // A line edit inside the viewport exists only if the view opened an editor for the cell.
        auto* editor = w.dbgrdDati->viewport()->findChild<QLineEdit*>();
        QCOMPARE(editor != nullptr, typed);
        if (!typed) {
            // The number and flag columns are the unit's: never changed by hand.
            QVERIFY(!w.dbgrdDati->model()->setData(cell, QStringLiteral("9")));
            QCOMPARE(cell.data().toString(), before);
            return;
        }
        // Selecting all makes the first typed letter replace whatever the cell held.
        editor->selectAll();
        // Fifteen letters are all accepted and raise no message.
        QTest::keyClicks(editor, QStringLiteral("ABCDEFGHIJKLMNO"));
        QCOMPARE(w.lblMessage->text(), QString());
        QTest::keyClick(editor, 'P');  // the 16th
        // The 16th letter is refused, leaving the fifteen typed before it.
        QCOMPARE(editor->text(), QStringLiteral("ABCDEFGHIJKLMNO"));
        QCOMPARE(w.lblMessage->text(), QStringLiteral("MAX 15 car.!"));
        QTest::keyClick(editor, Qt::Key_Left);  // the next keystroke clears it
        QCOMPARE(w.lblMessage->text(), QString());
        QTest::keyClick(editor, Qt::Key_End);
        // End then Backspace removes the O, leaving 14 letters; deleting raises no message.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(w.lblMessage->text(), QString());
        // X brings the text back to 15 letters and Y is refused, so the message returns and the
        // cell ends as ABCDEFGHIJKLMNX.
        QTest::keyClicks(editor, QStringLiteral("XY"));
        QCOMPARE(w.lblMessage->text(), QStringLiteral("MAX 15 car.!"));
        // Leaving the cell writes it to the working copy and clears the message.
        QTest::keyClick(editor, Qt::Key_Return);
        // Moving the current cell to row 0 is what leaves the edited cell.
        w.dbgrdDati->setCurrentIndex(cell.siblingAtRow(0));
        QCOMPARE(w.lblMessage->text(), QString());
        QCOMPARE(cell.data().toString(), QStringLiteral("ABCDEFGHIJKLMNX"));
        QVERIFY(w.modified());
        w.cmdSalva_Click();
        // Entry 2 is user 0003, whose cell was edited.
        QVERIFY(b.users(kAnagrafico)[2].contains(QStringLiteral("ABCDEFGHIJKLMNX")));
    }

    // An editor still open when saving has its text written into the working copy before the save.
    void anEditorStillOpenIsSavedWithTheRest() {
        Bench b;
        FrmLstUtenti& w = b.window();
        const QModelIndex cell = w.dbgrdDati->model()->index(rowOf(w, "0005"), Col::Nome);
        w.dbgrdDati->setCurrentIndex(cell);
        w.dbgrdDati->edit(cell);
        // User 0005 has an empty name, so the editor starts empty and ends with exactly "Ugo".
        QTest::keyClicks(w.dbgrdDati->viewport()->findChild<QLineEdit*>(), QStringLiteral("Ugo"));
        w.cmdSalva_Click();
        QCOMPARE(b.users(kAnagrafico)[4], QStringLiteral("0005 Verdi/Ugo/"));
    }

    // -----------------------------------------------------------------------------------------
    // Search

    void theSearchBoxesFollowEachOtherAndMoveTheGrid_data() {
        QTest::addColumn<bool>("inSurnames");  // else in the name box
        QTest::addColumn<bool>("typed");       // else picked from the list
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("other");  // what the other box shows then
        // The "Rossi" rows check duplicates: occurrence 1 picks the second entry, user 0004. Typed
        // lower-case "verdi" still finds Verdi. Users 0005 and 0003 have no name and no surname,
        // so the other box shows empty.
        QTest::newRow("surname picked") << true << false << "Rossi" << 0 << "0001"
                                        << "Mario";
        QTest::newRow("second of two equal surnames") << true << false << "Rossi" << 1 << "0004"
                                                      << "Paolo";
        QTest::newRow("surname typed, any case") << true << true << "verdi" << 0 << "0005"
                                                 << "";
        QTest::newRow("name picked") << false << false << "Mario" << 0 << "0001"
                                     << "Rossi";
        QTest::newRow("name of a user without surname") << false << false << "Luca" << 0 << "0003"
                                                        << "";
        QTest::newRow("name typed") << false << true << "Paolo" << 0 << "0004"
                                    << "Rossi";
    }
    void theSearchBoxesFollowEachOtherAndMoveTheGrid() {
        QFETCH(bool, inSurnames);
        QFETCH(bool, typed);
        QFETCH(QString, text);
        QFETCH(int, occurrence);
        QFETCH(QString, user);
        QFETCH(QString, other);
        Bench b;
        FrmLstUtenti& w = b.window();
        // The box searched in and the other box, which must follow the same user.
        QComboBox* box = inSurnames ? w.dbcmbCognome : w.dbcmbNome;
        QComboBox* otherBox = inSurnames ? w.dbcmbNome : w.dbcmbCognome;
        // Both boxes show another user first: nothing stale may stay.
        w.dbcmbCognome->setCurrentIndex(entryOf(w.dbcmbCognome, QStringLiteral("Bianchi")));
        // Picking a surname puts that user's name into the name box.
        QCOMPARE(w.dbcmbNome->currentText(), QStringLiteral("Anna"));
        // Puts the grid on row 2 in the Note column, so the case can check that a search changes
        // the row but keeps the column.
        w.dbgrdDati->setCurrentIndex(w.dbgrdDati->model()->index(2, Col::Note));

        if (typed) {
            // Clearing first makes the typed text the whole box text, not an addition to "Bianchi"
            // or "Anna".
            box->lineEdit()->clear();
            QTest::keyClicks(box->lineEdit(), text);
        } else {
            box->setCurrentIndex(entryOf(box, text, occurrence));
        }
        QCOMPARE(currentUser(w), user);
        // The search moves to another row without changing the current column.
        QCOMPARE(w.dbgrdDati->currentIndex().column(), int(Col::Note));
        QCOMPARE(otherBox->currentText(), other);
        // Searching never counts as a change.
        QVERIFY(!w.modified());
    }

    void theListsFollowTheEdits() {
        Bench b;
        FrmLstUtenti& w = b.window();
        // Picking Luca puts the grid on user 0003, the user without a surname.
        w.dbcmbNome->setCurrentIndex(entryOf(w.dbcmbNome, QStringLiteral("Luca")));
        typeInto(w, "0003", Col::Cognome, QStringLiteral("Neri"));
        // Blanking the surname of 0002 takes Bianchi out of the list, since empty surnames are
        // never listed.
        typeInto(w, "0002", Col::Cognome, QString());
        // The lower-case name sorts after the capitalised ones.
        typeInto(w, "0005", Col::Nome, QStringLiteral("ugo"));
        QCOMPARE(entries(w.dbcmbCognome),
                 QStringList({"Amministrazione Centrale", "Neri", "Rossi", "Rossi", "Verdi"}));
        QCOMPARE(entries(w.dbcmbNome), QStringList({"Anna", "Luca", "Mario", "Paolo", "ugo"}));
        // The boxes stay on their user.
        QCOMPARE(w.dbcmbNome->currentText(), QStringLiteral("Luca"));
        QCOMPARE(currentUser(w), QStringLiteral("0003"));
        // The newly added surname is pickable at once and leads back to user 0003, whose name is
        // Luca.
        w.dbcmbCognome->setCurrentIndex(entryOf(w.dbcmbCognome, QStringLiteral("Neri")));
        QCOMPARE(w.dbcmbNome->currentText(), QStringLiteral("Luca"));
    }

    // -----------------------------------------------------------------------------------------
    // The unit's buttons

    void theUnitButtonsNeedAConnectedUnit_data() {
        QTest::addColumn<bool>("collegato");
        QTest::newRow("connected") << true;
        QTest::newRow("not connected") << false;
    }
    void theUnitButtonsNeedAConnectedUnit() {
        QFETCH(bool, collegato);
        Bench b(collegato);
        FrmLstUtenti& w = b.window();
        // The send and recognition buttons follow the connection state at opening; saving and
        // closing do not depend on it.
        QCOMPARE(w.cmdScaTx->isEnabled(), collegato);
        QCOMPARE(w.cmdRicTx->isEnabled(), collegato);
        QVERIFY(w.cmdSalva->isEnabled());
        QVERIFY(w.cmdChiudi->isEnabled());

        // Pressed while connected, or after the unit went away since the window opened.
        QSignalSpy update(&w, &FrmLstUtenti::userUpdateRequested);
        // The slot is called directly, even while the button is disabled. Without a unit it shows
        // the critical error below and emits no update request.
        w.cmdScaTx_Click();
        QCOMPARE(update.size(), collegato ? 1 : 0);
        if (collegato) {
            QVERIFY(b.messages.shown.isEmpty());
        } else {
            QCOMPARE(b.messages.shown.size(), 1);
            QCOMPARE(b.messages.last(),
                     QStringLiteral("Non c'è nessun KVR220 collegato!\r\nImpossibile continuare!"));
            QCOMPARE(b.messages.shown[0].icon, Icon::Critical);
        }
    }

    void anUpdateBehindTheWindowIsShownAfterReloading() {
        Bench b(true);
        FrmLstUtenti& w = b.window();
        // Selecting Verdi puts the grid on user 0005, the position the reload has to keep.
        w.dbcmbCognome->setCurrentIndex(entryOf(w.dbcmbCognome, QStringLiteral("Verdi")));
        // What the user update does: rewrite the table of the working copy.
        QVERIFY(
            w.workingCopy().Execute({QStringLiteral("DELETE FROM Utenti WHERE NumUte='0001'")}));
        QVERIFY(w.workingCopy().Execute(
            {QStringLiteral("INSERT INTO Utenti VALUES ('0009',' ','X','X','X','X',?,'','')"),
             {QStringLiteral("Gialli")}}));
        // The grid is reloaded from the working copy. setModified() then marks it changed, so
        // closing asks about saving.
        w.reloadData();
        w.setModified();
        // Still six rows: user 0001 removed and user 0009 added.
        QCOMPARE(w.dbgrdDati->model()->rowCount(), 6);
        QCOMPARE(rowOf(w, "0001"), -1);
        // 0009 is the highest number, so it takes the last row.
        QCOMPARE(rowOf(w, "0009"), 5);
        QVERIFY(entries(w.dbcmbCognome).contains(QStringLiteral("Gialli")));
        // After the reload the grid is again on user 0005, though that user's row has moved up by
        // one.
        QCOMPARE(currentUser(w), QStringLiteral("0005"));
        QCOMPARE(w.dbcmbCognome->currentText(), QStringLiteral("Verdi"));
        // No discards the reloaded changes; only the question asked is checked.
        b.messages.answers = {Answer::No};
        w.close();
        QCOMPARE(b.messages.last(), QStringLiteral("Salvare i cambiamenti alla lista utenti ?"));
    }

    // -----------------------------------------------------------------------------------------
    // Transmitter recognition

    void recognitionTakesTheFirstEventAfterThePress_data() {
        QTest::addColumn<QString>("before");  // an event stored before the press ("": none)
        QTest::addColumn<QString>("after");   // the first one after it ("": none yet)
        QTest::addColumn<QString>("user");    // the grid's user after the tick
        QTest::addColumn<QString>("message");
        // The text added after the number in the warning shown for a number the registry does not
        // hold.
        const QString notThere = QStringLiteral(
            " non è ancora presente in anagrafica!\r\nSi consiglia di eseguire "
            "un 'AGGIORNAMENTO UTENTI'");
        // The grid starts on row 1, user 0002. An event only before the press leaves it there, and
        // so does an unknown number, which also gets the warning. A number with a quote is shown
        // in the warning as received.
        QTest::newRow("event after the press") << ""
                                               << "0004"
                                               << "0004"
                                               << "";
        QTest::newRow("event before the press is ignored") << "0004"
                                                           << ""
                                                           << "0002"
                                                           << "";
        QTest::newRow("unknown number")
            << ""
            << "0099"
            << "0002" << QStringLiteral("Il numero utente 0099") + notThere;
        QTest::newRow("number with a quote")
            << ""
            << "0'1"
            << "0002" << QStringLiteral("Il numero utente 0'1") + notThere;
    }
    void recognitionTakesTheFirstEventAfterThePress() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, user);
        QFETCH(QString, message);
        Bench b(true);
        FrmLstUtenti& w = b.window();
        w.dbgrdDati->setCurrentIndex(w.dbgrdDati->model()->index(1, Col::Nome));
        // An event that arrives before the press, which the recognition must not use.
        if (!before.isEmpty()) b.unitState.eventoRicevuto(before);

        // The press disables its button and starts waiting for the next event.
        w.cmdRicTx_Click();
        QVERIFY(!w.cmdRicTx->isEnabled());
        QVERIFY(w.txRecognition().waiting());
        if (!after.isEmpty()) b.unitState.eventoRicevuto(after);

        QCOMPARE(currentUser(w), user);
        // Without a new event nothing changes: the button stays disabled, the wait goes on and the
        // column stays Nome.
        if (after.isEmpty()) {
            // Still waiting, where it was.
            QVERIFY(!w.cmdRicTx->isEnabled());
            QVERIFY(w.txRecognition().waiting());
            QCOMPARE(w.dbgrdDati->currentIndex().column(), int(Col::Nome));
            QVERIFY(b.messages.shown.isEmpty());
            return;
        }
        // The first event ends the recognition, known number or not. The button is enabled again,
        // the wait stops and the current column becomes the number column.
        QVERIFY(w.cmdRicTx->isEnabled());
        QVERIFY(!w.txRecognition().waiting());
        QCOMPARE(w.dbgrdDati->currentIndex().column(), int(Col::NumUte));
        // The recognition is over: a later event selects no one.
        const int shown = int(b.messages.shown.size());
        b.unitState.eventoRicevuto(QStringLiteral("0001"));
        QCOMPARE(currentUser(w), user);
        QCOMPARE(b.messages.shown.size(), shown);
        if (message.isEmpty()) {
            QVERIFY(b.messages.shown.isEmpty());
        } else {
            QCOMPARE(b.messages.last(), message);
            QCOMPARE(b.messages.shown.last().icon, Icon::Information);
        }
    }

    // A recognition with no event ends quietly through its timer.
    void recognitionGivesUpAfterAboutTenSecondsWithoutAMessageBox() {
        Bench b(true);
        FrmLstUtenti& w = b.window();
        w.cmdRicTx_Click();
        QVERIFY(w.txRecognition().tmrRicOn.isActive());
        // The wait lasts 9900 ms.
        QCOMPARE(w.txRecognition().tmrRicOn.interval(), 9900);
        QVERIFY(!w.cmdRicTx->isEnabled());
        // Calling the timer slot directly stands for the timeout firing.
        w.txRecognition().tmrRicOn_Timer();
        QVERIFY(w.cmdRicTx->isEnabled());
        QVERIFY(!w.txRecognition().waiting());
        QVERIFY(b.messages.shown.isEmpty());
    }

    void recognitionFindsTheUserOfALiveEventFromTheUnit() {
        // Port settings plus a unit plugged on port 1, so start-up detection can find it.
        Bench b(false, {}, test::kSettingsPort1);
        b.plugUnit(1);
        MDIForm1 main(*b.env, b.stato);
        main.tmrShow_Timer();  // detection finds the unit and the live path is armed
        QVERIFY(b.unitState.Collegato());
        main.mnuUtenti->trigger();
        // The editor is looked up as a child of the main window, since the menu opened it.
        auto* w = main.findChild<FrmLstUtenti*>();
        QVERIFY(w && w->cmdRicTx->isEnabled());

        w->cmdRicTx_Click();
        // Schedules a live event for user 0005 on the unit, due 500 ms after the current clock
        // time.
        b.unit.scheduleLiveEvent({5, 12, QTime(9, 31, 5), QStringLiteral("0005"), 'C', true},
                                 b.clock.nowMs() + 500);
        // Moving the clock 600 ms passes the event's due time.
        b.clock.advance(600);
        // Letting the link run delivers the event to the waiting recognition, which selects user
        // 0005 with no message.
        b.link->pumpIdle();
        QCOMPARE(currentUser(*w), QStringLiteral("0005"));
        QVERIFY(w->cmdRicTx->isEnabled());
        QVERIFY(b.messages.shown.isEmpty());
    }
};

// QTEST_MAIN supplies main(), creates the application object and runs every private slot of the
// class as a case.
QTEST_MAIN(LstUtentiTest)
#include "lstutenti_test.moc"
