/*
 * Checks the program-password prompt (FrmPassProg) and the new-password window (FrmInsPass)
 * against a temporary program folder. Each test builds a Banco, writes the password-file line
 * itself with scrivi, drives a window by setting box text and calling its slots or clicking its
 * buttons, then inspects three things: the Chiudi or PasswordImpostata signal, the messages
 * recorded by ScriptedMessages, and the raw file. The Chiudi result codes used here are 0 for
 * refused (no signal), 1 for login accepted, 2 for login given up, 3 for switch-off confirmed and
 * 4 for switch-off cancelled.
 */
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "operations/avvio.h"
#include "app/passwordprogramma.h"
#include "app/ui/frminspass.h"
#include "app/ui/frmpassprog.h"
#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/messages.h"
#include "link/unitlink.h"
#include "link/unitstate.h"
#include "support/scriptedport.h"
#include "support/support.h"

using namespace kvr;

namespace {

// Lines these tests write themselves use few iterations; the windows hash with the default.
constexpr int kPoche = 1000;

// Reports no devices and no current device, so the Environment can be built without any printer.
class NessunaStampante : public PrinterList {
  public:
    QStringList deviceNames() const override { return {}; }
    QString currentDeviceName() const override { return {}; }
};

// A program folder and the services a window needs; the link is never used by these windows.
struct Banco {
    // Members are initialised in declaration order, and env below takes references to dir, stato,
    // link, unitState, messages and stampanti, so all of them must stay declared above env.
    test::TempProgramDir dir;
    VirtualClock clock;
    // Both scripted ports answer every write with an empty reply; link is built from them and must
    // therefore follow them.
    test::ScriptedPort conKvr{clock, [](const QByteArray&) { return QByteArray(); }};
    test::ScriptedPort provaCon{clock, [](const QByteArray&) { return QByteArray(); }};
    std::unique_ptr<UnitLink> link = UnitLink::inlined(conKvr, provaCon, clock);
    // iniziale is static, so it can run before any member of the object exists.
    ProgramState stato = iniziale();
    UnitState unitState;
    ScriptedMessages messages;
    NessunaStampante stampanti;
    Environment env{dir.paths(), stato.imp, stato.key(), *link, unitState, messages, stampanti};

    // The state of a start: the key of the databases is there.
    static ProgramState iniziale() {
        // A start state with only the database key set, derived from the default passphrase.
        ProgramState s;
        s.dbKey = DbKey::forPassphrase(DbKey::defaultPassphrase());
        return s;
    }

    // Reads the file raw, line ending included, which is why expectations append "\r\n".
    QByteArray file() const { return dir.readFile(kPasswordFile); }
    // Writes exactly one line ending in CRLF; tests compare the file against line + "\r\n" to
    // prove it was left untouched.
    void scrivi(const QByteArray& line) const { dir.writeFile(kPasswordFile, line + "\r\n"); }
};

template <typename T>
T* figlio(QWidget* w, const char* name) {
    // qFatal ends the run at once, so a renamed control fails loudly instead of dereferencing null
    // later.
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

QLineEdit* casella(QWidget* w, const char* name) {
    return figlio<QLineEdit>(w, name);
}

// Types `text` one key at a time (QTest::keyClicks takes ASCII only).
void digita(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        // Key_unknown with the character as event text makes QLineEdit insert that text, which
        // lets non-ASCII characters reach the box's own filtering.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers synchronously, so the box text is final when digita returns.
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

}  // namespace

class PasswordWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    // The loaded language outlives each Lingua object, so every test starts from Italian and the
    // last one leaves Italian behind.
    void init() { Lingua().CaricaLingua(kItaliano); }
    void cleanupTestCase() { Lingua().CaricaLingua(kItaliano); }

    void captions_data();
    void captions();
    void login_data();
    void login();
    void annulla_data();
    void annulla();
    void closeBoxAndEscapeAreRefused();
    void aReceiverMayDestroyThePrompt();
    void boxesTakeTenLatin1CharactersAtMost();
    void nuovaPassword_data();
    void nuovaPassword();
    void aFailedWriteIsNeverReportedAsSuccess();
    void nuovaPasswordAnnulla();
    void anEmptyPasswordSetIsAskedForAndOpensWithAnEmptyEntry();
    void theNewPasswordWindowSitsOverTheMainWindow();
};

void PasswordWindowsTest::captions_data() {
    QTest::addColumn<int>("lingua");
    QTest::addColumn<QString>("lblPass");
    QTest::addColumn<QString>("annulla");
    QTest::addColumn<QString>("titoloIns");
    QTest::addColumn<QString>("conferma");
    // Each row holds the prompt label, the cancel caption shared by both windows, the new-password
    // title and the confirmation label.
    QTest::newRow("Italian") << kItaliano << "Password programma:"
                             << "&ANNULLA"
                             << "Inserimento Password"
                             << "Conferma Password:";
    QTest::newRow("French") << kFrancese << "Mot de passe du programme:"
                            << "&ANNULER"
                            << "Saisie du mot de passe"
                            << "Confirmer le mot de passe:";
    QTest::newRow("English") << kInglese << "Program password:"
                             << "&CANCEL"
                             << "Password Entry"
                             << "Confirm Password:";
}

void PasswordWindowsTest::captions() {
    QFETCH(int, lingua);
    Banco b;
    Lingua().CaricaLingua(lingua);
    // The second argument false opens the login variant; true is the switch-off variant, whose
    // results are 3 and 4.
    FrmPassProg prompt(b.env, false, nullptr);
    // The title stays the same whatever language is loaded.
    QCOMPARE(prompt.windowTitle(), QStringLiteral("Password"));  // in every language
    QTEST(figlio<QLabel>(&prompt, "lblPass")->text(), "lblPass");
    QTEST(figlio<QPushButton>(&prompt, "cmdAnnulla")->text(), "annulla");

    QWidget main;
    // The third argument is the height FrmInsPass subtracts from the main window when placing
    // itself; 0 means nothing is taken off.
    FrmInsPass ins(b.env, &main, 0);
    QTEST(ins.windowTitle(), "titoloIns");
    QTEST(figlio<QLabel>(&ins, "lblConfPass")->text(), "conferma");
    QTEST(figlio<QPushButton>(&ins, "cmdAnnulla")->text(), "annulla");

    // All three boxes mask their input and stop at ten characters.
    for (QLineEdit* box :
         {casella(&prompt, "txtPass"), casella(&ins, "txtPass"), casella(&ins, "txtConfPass")}) {
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        QCOMPARE(box->maxLength(), 10);
    }
}

void PasswordWindowsTest::login_data() {
    QTest::addColumn<bool>("disattiva");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("risultato");  // 0: refused

    // kPoche iterations keep these hashes quick; the legacy line encodes "Abc" padded with seven
    // spaces to ten characters.
    const QByteArray hash = RigaHash(QStringLiteral("Abc"), kPoche);
    const QByteArray legacy = CodificaPassword("Abc       ");
    QTest::newRow("login, right") << false << hash << "Abc" << 1;
    // Typing the padding by hand still matches the hash of "Abc", so trailing spaces up to ten
    // characters count as padding.
    QTest::newRow("login, padded by hand") << false << hash << "Abc       " << 1;
    QTest::newRow("login, wrong") << false << hash << "Abd" << 0;
    QTest::newRow("login, other case") << false << hash << "ABC" << 0;
    QTest::newRow("login, empty entry") << false << hash << "" << 0;
    QTest::newRow("switch-off, right") << true << hash << "Abc" << 3;
    QTest::newRow("switch-off, wrong") << true << hash << "abc" << 0;
    QTest::newRow("legacy, right") << false << legacy << "Abc" << 1;
    QTest::newRow("legacy, wrong") << false << legacy << "abc" << 0;
    QTest::newRow("legacy, switch-off") << true << legacy << "Abc" << 3;
    // A stored empty password accepts an empty entry, while an empty entry against "Abc" is
    // refused.
    QTest::newRow("empty password") << false << RigaHash(QString(), kPoche) << "" << 1;
    // Lines of neither form are refused even with an empty entry; the switch-off row uses nine
    // spaces, one short of ten.
    QTest::newRow("damaged file") << false << QByteArray("rubbish") << "" << 0;
    QTest::newRow("damaged file, switch-off") << true << QByteArray(9, ' ') << "" << 0;
}

void PasswordWindowsTest::login() {
    QFETCH(bool, disattiva);
    QFETCH(QByteArray, line);
    QFETCH(QString, typed);
    QFETCH(int, risultato);

    Banco b;
    b.scrivi(line);
    QPointer<FrmPassProg> w = new FrmPassProg(b.env, disattiva, nullptr);
    QSignalSpy chiudi(w.data(), &FrmPassProg::Chiudi);
    w->show();
    casella(w, "txtPass")->setText(typed);
    w->cmdOk_Click();

    // On refusal there is no signal, just one critical message; the window stays open with the
    // typed text selected for retyping, and the file is unchanged.
    if (risultato == 0) {
        QCOMPARE(chiudi.count(), 0);
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(), QStringLiteral("Password errata!"));
        QCOMPARE(b.messages.shown.last().icon, Icon::Critical);
        QVERIFY(w->isVisible());
        QCOMPARE(casella(w, "txtPass")->selectedText(), typed);
        QCOMPARE(b.file(), line + "\r\n");
        delete w;
        return;
    }
    QCOMPARE(chiudi.count(), 1);
    QCOMPARE(chiudi.first().first().toInt(), risultato);
    QVERIFY(b.messages.shown.isEmpty());
    // The window hides first, and QTRY_VERIFY keeps the event loop turning until the QPointer
    // clears, which shows that deletion happens later rather than inside cmdOk_Click.
    QVERIFY(!w || !w->isVisible());
    QTRY_VERIFY(!w);  // it deletes itself

    // value() assumes a readable line; each accepting row leaves one.
    const QByteArray now = LeggiRigaPassword(b.env.paths).value();
    // A correct legacy login rewrites the line in hashed form, and case still matters afterwards;
    // a hashed line is left byte for byte as it was.
    if (FormaRigaPassword(line) == FormaPassword::Legacy) {
        // Upgraded to the hashed form of the same password.
        QCOMPARE(FormaRigaPassword(now), FormaPassword::Hash);
        QVERIFY(VerificaPassword(now, typed));
        QVERIFY(!VerificaPassword(now, typed.toLower()));
    } else {
        QCOMPARE(now, line);
    }
}

void PasswordWindowsTest::annulla_data() {
    QTest::addColumn<bool>("disattiva");
    QTest::addColumn<int>("risultato");
    QTest::newRow("login given up") << false << 2;
    QTest::newRow("switch-off cancelled") << true << 4;
}

void PasswordWindowsTest::annulla() {
    QFETCH(bool, disattiva);
    QFETCH(int, risultato);
    Banco b;
    const QByteArray line = RigaHash(QStringLiteral("abc"), kPoche);
    b.scrivi(line);
    QPointer<FrmPassProg> w = new FrmPassProg(b.env, disattiva, nullptr);
    QList<int> risultati;
    bool apertaAlSegnale = false;
    // The lambda reads w at emission time, to prove the window is still visible when Chiudi fires.
    connect(w, &FrmPassProg::Chiudi, this, [&](FrmPassProg::Risultato r) {
        risultati << int(r);
        apertaAlSegnale = w->isVisible();
    });
    w->show();
    // Even the correct password typed in the box must not turn the cancel into a login.
    casella(w, "txtPass")->setText(QStringLiteral("abc"));  // even the right password
    QTest::mouseClick(figlio<QPushButton>(w, "cmdAnnulla"), Qt::LeftButton);

    QCOMPARE(risultati, QList<int>{risultato});
    QVERIFY(apertaAlSegnale);  // reported before it closes
    QVERIFY(!w || !w->isVisible());
    QTRY_VERIFY(!w);
    // Cancelling writes nothing and shows no message.
    QCOMPARE(b.file(), line + "\r\n");
    QVERIFY(b.messages.shown.isEmpty());
}

void PasswordWindowsTest::closeBoxAndEscapeAreRefused() {
    for (bool disattiva : {false, true}) {
        Banco b;
        b.scrivi(RigaHash(QStringLiteral("abc"), kPoche));
        QPointer<FrmPassProg> w = new FrmPassProg(b.env, disattiva, nullptr);
        QSignalSpy chiudi(w.data(), &FrmPassProg::Chiudi);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        // close() returns false because the window ignores its close event.
        QVERIFY(!w->close());
        // Escape is sent both to the window and to the focused box; processEvents then flushes
        // anything queued before the checks.
        QTest::keyClick(w, Qt::Key_Escape);
        QTest::keyClick(casella(w, "txtPass"), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(chiudi.count(), 0);

        // OK and ANNULLA still end it.
        w->cmdAnnulla_Click();
        QCOMPARE(chiudi.count(), 1);
        QTRY_VERIFY(!w);
    }
}

// Passes when nothing crashes: the receiver deletes the prompt's parent during the emit, so the
// prompt must not touch itself after emitting Chiudi.
void PasswordWindowsTest::aReceiverMayDestroyThePrompt() {
    // Giving up the login closes the main window, and with it the prompt it owns, while the
    // prompt is still reporting.
    Banco b;
    b.scrivi(RigaHash(QStringLiteral("abc"), kPoche));
    auto* main = new QWidget;
    QPointer<FrmPassProg> w = new FrmPassProg(b.env, false, main);
    connect(w, &FrmPassProg::Chiudi, this, [&main] {
        delete main;
        main = nullptr;
    });
    w->show();
    w->cmdAnnulla_Click();
    QVERIFY(!main);
    // The prompt went with its parent, so the QPointer is already null without turning the event
    // loop.
    QVERIFY(!w);
}

void PasswordWindowsTest::boxesTakeTenLatin1CharactersAtMost() {
    Banco b;
    QWidget main;
    FrmPassProg prompt(b.env, false, nullptr);
    FrmInsPass ins(b.env, &main, 0);
    prompt.show();
    ins.show();
    for (QLineEdit* box :
         {casella(&prompt, "txtPass"), casella(&ins, "txtPass"), casella(&ins, "txtConfPass")}) {
        // é is Latin-1 and kept, € is dropped, then digits fill up to ten characters: é plus
        // 012345678 makes ten, so 9 and xyz never arrive.
        digita(box, QStringLiteral("\u00e9\u20ac0123456789xyz"));
        QCOMPARE(box->text(), QStringLiteral("\u00e9012345678"));
    }
}

void PasswordWindowsTest::nuovaPassword_data() {
    QTest::addColumn<QString>("prima");
    QTest::addColumn<QString>("conferma");
    QTest::addColumn<bool>("salvata");
    QTest::newRow("same") << "Segreto"
                          << "Segreto" << true;
    // Two empty boxes count as a matching pair and are saved.
    QTest::newRow("both empty") << ""
                                << "" << true;
    QTest::newRow("accented") << "caf\u00e9"
                              << "caf\u00e9" << true;
    QTest::newRow("different") << "Segreto"
                               << "Segreta" << false;
    QTest::newRow("other case") << "Segreto"
                                << "segreto" << false;
    QTest::newRow("confirmation empty") << "Segreto"
                                        << "" << false;
    // Put there without typing: the boxes would refuse the character.
    QTest::newRow("outside Latin-1") << "pr\u20ac"
                                     << "pr\u20ac" << false;
}

void PasswordWindowsTest::nuovaPassword() {
    QFETCH(QString, prima);
    QFETCH(QString, conferma);
    QFETCH(bool, salvata);
    Banco b;
    // The ten-space line must stay unchanged whenever saving is refused.
    b.scrivi(QByteArray(10, ' '));
    QWidget main;
    QPointer<FrmInsPass> w = new FrmInsPass(b.env, &main, 0);
    QSignalSpy impostata(w.data(), &FrmInsPass::PasswordImpostata);
    w->show();
    casella(w, "txtPass")->setText(prima);
    casella(w, "txtConfPass")->setText(conferma);
    QTest::mouseClick(figlio<QPushButton>(w, "cmdOk"), Qt::LeftButton);

    if (!salvata) {
        QCOMPARE(impostata.count(), 0);
        QCOMPARE(b.messages.shown.size(), 1);
        QCOMPARE(b.messages.last(),
                 QStringLiteral("Attenzione! Errore nella digitazione della password"));
        QCOMPARE(b.messages.shown.last().icon, Icon::Exclamation);
        QVERIFY(w->isVisible());
        // The first box is selected so the user can retype straight away.
        QCOMPARE(casella(w, "txtPass")->selectedText(), prima);
        QCOMPARE(b.file(), QByteArray(10, ' ') + "\r\n");
        delete w;
        return;
    }
    QCOMPARE(impostata.count(), 1);
    QVERIFY(b.messages.shown.isEmpty());
    QVERIFY(!w || !w->isVisible());
    QTRY_VERIFY(!w);
    const QByteArray file = b.file();
    QVERIFY(file.endsWith("\r\n"));
    // The save replaces the file with exactly one CRLF-ended line.
    QCOMPARE(file.count("\r\n"), 1);
    const QByteArray line = file.chopped(2);
    // Windows hash with the default iteration count shown in the prefix, not with kPoche.
    QVERIFY(line.startsWith("PBKDF2-SHA256$600000$"));
    QVERIFY(PasswordImpostata(line));
    QVERIFY(VerificaPassword(line, prima));
    QVERIFY(!VerificaPassword(line, prima + QStringLiteral("x")));
}

void PasswordWindowsTest::aFailedWriteIsNeverReportedAsSuccess() {
    Banco b;
    // Removing the Archivi folder makes writing the password file fail.
    QVERIFY(QDir(b.dir.path(u"\\Archivi")).removeRecursively());
    QWidget main;
    QPointer<FrmInsPass> w = new FrmInsPass(b.env, &main, 0);
    QSignalSpy impostata(w.data(), &FrmInsPass::PasswordImpostata);
    w->show();
    casella(w, "txtPass")->setText(QStringLiteral("abc"));
    casella(w, "txtConfPass")->setText(QStringLiteral("abc"));
    w->cmdOk_Click();

    QCOMPARE(impostata.count(), 0);
    QCOMPARE(b.messages.shown.size(), 1);
    QCOMPARE(b.messages.shown.last().icon, Icon::Critical);
    // The message names the file by its full path and says the password was not set.
    QCOMPARE(b.messages.last(),
             MessaggioPercorso(QStringLiteral("Impossibile scrivere il file:"),
                               b.env.paths.path(kPasswordFile),
                               QStringLiteral("La password non è stata impostata.")));
    QVERIFY(b.messages.last().contains(QStringLiteral("Kvr_on.kvr")));
    QVERIFY(w->isVisible());
    // Nothing readable is left, so no password counts as stored.
    QVERIFY(!LeggiRigaPassword(b.env.paths));
    delete w;
}

void PasswordWindowsTest::nuovaPasswordAnnulla() {
    Banco b;
    b.scrivi(QByteArray(10, ' '));
    QWidget main;
    QPointer<FrmInsPass> w = new FrmInsPass(b.env, &main, 0);
    QSignalSpy impostata(w.data(), &FrmInsPass::PasswordImpostata);
    w->show();
    casella(w, "txtPass")->setText(QStringLiteral("abc"));
    casella(w, "txtConfPass")->setText(QStringLiteral("abc"));
    w->cmdAnnulla_Click();
    QCOMPARE(impostata.count(), 0);
    QTRY_VERIFY(!w);
    QCOMPARE(b.file(), QByteArray(10, ' ') + "\r\n");
    QVERIFY(b.messages.shown.isEmpty());
}

// An empty password saved through the window counts as set, so the next start asks for it, and
// only an empty entry opens the program.
void PasswordWindowsTest::anEmptyPasswordSetIsAskedForAndOpensWithAnEmptyEntry() {
    Banco b;
    b.scrivi(QByteArray(10, ' '));
    QWidget main;
    auto* ins = new FrmInsPass(b.env, &main, 0);
    QSignalSpy impostata(ins, &FrmInsPass::PasswordImpostata);
    ins->show();
    ins->cmdOk_Click();  // both boxes empty
    QCOMPARE(impostata.count(), 1);

    // The next start sees a password and asks for it.
    QVERIFY(PasswordImpostata(LeggiRigaPassword(b.env.paths).value()));
    QPointer<FrmPassProg> prompt = new FrmPassProg(b.env, false, &main);
    QSignalSpy chiudi(prompt.data(), &FrmPassProg::Chiudi);
    prompt->show();
    casella(prompt, "txtPass")->setText(QStringLiteral("x"));
    prompt->cmdOk_Click();
    QCOMPARE(b.messages.last(), QStringLiteral("Password errata!"));
    casella(prompt, "txtPass")->clear();
    prompt->cmdOk_Click();
    QCOMPARE(chiudi.count(), 1);
    QCOMPARE(chiudi.first().first().toInt(), 1);
    // The single message is the refusal of "x"; the accepted empty entry shows none.
    QCOMPARE(b.messages.shown.size(), 1);
}

void PasswordWindowsTest::theNewPasswordWindowSitsOverTheMainWindow() {
    Banco b;
    QWidget main;
    main.setGeometry(100, 80, 900, 700);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Placement subtracts this height before dividing: a 730-tall main frame and a 200-tall window
    // give a top of m.top() + (730 - 40 - 200) / 3 = m.top() + 163.
    const int statusBar = 40;
    FrmInsPass w(b.env, &main, statusBar);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect m = main.frameGeometry();
    const QRect f = w.frameGeometry();
    QCOMPARE(f.left(), m.left() + (m.width() - f.width()) / 2);
    // Horizontally centred, vertically one third of the free height from the top.
    QCOMPARE(f.top(), m.top() + (m.height() - statusBar - f.height()) / 3);
    // Fixed size: the layout decides it, the user cannot change it.
    QCOMPARE(w.minimumSize(), w.maximumSize());
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot in order.
QTEST_MAIN(PasswordWindowsTest)
#include "password_test.moc"
