/*
 * Runs the main window: it builds the menus and two status bars, then, three seconds after
 * construction, the start-up sequence of unit detection and program-password prompt, with the
 * menus disabled while either is pending. Once the unit is found or given up on,
 * ApriGiornoCorrente opens today's event file, arms the live reader on the link's idle time and
 * starts a four-second refresh that moves to a new day's file. Work on the serial port or the
 * event store goes through env_.link.run with a completion callback on this window. tmrCheck
 * counts minute ticks down to a presence check; a failed check opens FrmProbColl and flashes the
 * window.
 */
#include "shell/ui/mdiform1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "events/eventstore.h"
#include "events/ui/frmeventiodierni.h"
#include "link/detection.h"
#include "link/unitlink.h"
#include "operations/ui/frmalldata.h"
#include "operations/ui/frmbaud.h"
#include "operations/ui/frminspasskvr.h"
#include "operations/ui/frmreclast.h"
#include "registry/ui/frmlstutenti.h"
#include "base/lingua.h"
#include "shell/passwordprogramma.h"
#include "base/routines.h"
#include "base/settings.h"
#include "shell/ui/frmconkvr.h"
#include "shell/ui/frminspass.h"
#include "shell/ui/frmpassprog.h"
#include "shell/ui/frmprobcoll.h"
#include "shell/ui/messaggi.h"
#include "shell/ui/splash.h"
#include "shell/ui/traduzioniqt.h"

namespace kvr {

namespace {
// One minute: countdown counts these ticks, so MinutiCheck 60 means a presence check every 60
// ticks.
constexpr int kCheckTickMs = 60000;
// Cadence of the clock panels and of the day-change test.
constexpr int kRefreshMs = 4000;
// Both the flash period and the length of each alert.
constexpr int kFlashMs = 300;
const QString kVersione = QStringLiteral("1.10");
}  // namespace

// A window of type W is opened once: when one is open, it comes to the front instead.
template <typename W, typename... Args>
W* MDIForm1::apriUnaVolta(Args&&... args) {
    // Only descendants of this window are searched; the first visible one wins.
    for (W* open : findChildren<W*>()) {
        if (!open->isVisible()) continue;  // closed, waiting to be deleted
        open->raise();
        open->activateWindow();
        return open;
    }
    // Callers pass this window as parent, so a second request finds it above.
    auto* window = new W(std::forward<Args>(args)...);
    window->show();
    return window;
}

// store_ is built in the initializer list with env.stato.chiave(), which dereferences chiaveDb, so
// the key must already be set when the window is made.
MDIForm1::MDIForm1(Ambiente& env, QWidget* parent)
    : QMainWindow(parent),
      env_(env),
      store_(std::make_shared<EventStore>(env.paths, env.stato.chiave())) {
    setObjectName(QStringLiteral("MDIForm1"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* area = new QMdiArea(central);
    area->setObjectName(QStringLiteral("mdiArea"));
    layout->addWidget(area, 1);
    // StatusBar2 sits inside the central widget under the MDI area, apart from the main window's
    // own status bar, StatusBar1.
    StatusBar2 = new QStatusBar(central);
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    StatusBar2->setSizeGripEnabled(false);
    layout->addWidget(StatusBar2);
    setCentralWidget(central);

    buildMenus();
    buildStatusBars();
    // No menu until the start-up sequence has run: a program password is asked for first.
    aggiornaMenu();

    // 1. The whole screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    // 2. The presence-check countdown and the three flags.
    countdown = env_.stato.imp.MinutiCheck;
    // No setup or instructions window open, and the window not flashing.
    SetupAperto = IstruzioniAperte = lampeggio = false;
    // 3. The splash, without blocking: shown with the window (showEvent), so that it stands
    //    above it.
    // 4-6. Captions and status bars.
    AggiornaDidascalie();
    // Fills the date and time panels now instead of waiting for the first refresh tick.
    refreshClockPanels();
    pannello[2]->setText(QStringLiteral("KVR220:"));

    // Single shot: the start-up sequence runs once.
    tmrShow.setSingleShot(true);
    connect(&tmrShow, &QTimer::timeout, this, &MDIForm1::tmrShow_Timer);
    connect(&tmrCheck, &QTimer::timeout, this, &MDIForm1::tmrCheck_Timer);
    connect(&tmrFlash, &QTimer::timeout, this, &MDIForm1::tmrFlash_Timer);
    connect(&tmrRefresh, &QTimer::timeout, this, &MDIForm1::tmrRefresh_Timer);
    // 7. The start-up sequence, three seconds from now.
    tmrShow.start(3000);
}

MDIForm1::~MDIForm1() = default;

void MDIForm1::buildMenus() {
    // Actions get empty text here; AggiornaDidascalie sets every caption, so a language change
    // recaptions them all in one place. Items without a slot are either connected below or left
    // without a handler.
    auto item = [this](QMenu* menu, const char* name, void (MDIForm1::*slot)() = nullptr) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        if (slot) connect(a, &QAction::triggered, this, slot);
        return a;
    };
    auto menu = [this](const char* name) {
        QMenu* m = menuBar()->addMenu(QString());
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    mnuFile = menu("mnuFile");
    mnuImpCom = item(mnuFile, "mnuImpCom", &MDIForm1::mnuImpCom_Click);
    mnuImpPrn = item(mnuFile, "mnuImpPrn");
    mnuFile->addSeparator();
    mnuExit = item(mnuFile, "mnuExit", &MDIForm1::mnuExit_Click);

    mnuAnagrafica = menu("mnuAnagrafica");
    mnuUtenti = item(mnuAnagrafica, "mnuUtenti");
    connect(mnuUtenti, &QAction::triggered, this, [this] { FrmLstUtenti::apri(env_, this); });

    mnuConsult = menu("mnuConsult");
    mnuEventi = item(mnuConsult, "mnuEventi");
    mnuEventiOdierni = item(mnuConsult, "mnuEventiOdierni");
    connect(mnuEventiOdierni, &QAction::triggered, this,
            [this] { FrmEventiOdierni::apri(env_, this); });
    mnuPrnLastEv = item(mnuConsult, "mnuPrnLastEv");

    mnuStrumenti = menu("mnuStrumenti");
    mnuSetupchkKVR = item(mnuStrumenti, "mnuSetupchkKVR");
    mnuNumEvOdVis = item(mnuStrumenti, "mnuNumEvOdVis");
    mnuStrumenti->addSeparator();
    mnuAllData = item(mnuStrumenti, "mnuAllData");
    mnuImpBaud = item(mnuStrumenti, "mnuImpBaud");
    mnuPassKvr220 = item(mnuStrumenti, "mnuPassKvr220");
    mnuRecLastEv = item(mnuStrumenti, "mnuRecLastEv");
    // The tool windows receive the presence-check timer as well as the environment.
    connect(mnuRecLastEv, &QAction::triggered, this,
            [this] { apriUnaVolta<FrmRecLast>(env_, store_, &tmrCheck, this); });
    connect(mnuAllData, &QAction::triggered, this,
            [this] { apriUnaVolta<FrmAllData>(env_, &tmrCheck, this); });
    connect(mnuImpBaud, &QAction::triggered, this,
            [this] { apriUnaVolta<FrmBaud>(env_, &tmrCheck, this); });
    connect(mnuPassKvr220, &QAction::triggered, this,
            [this] { apriUnaVolta<FrmInsPassKvr>(env_, &tmrCheck, this); });
    mnuStrumenti->addSeparator();
    mnuAttPass = item(mnuStrumenti, "mnuAttPass", &MDIForm1::mnuAttPass_Click);

    mnuHelp = menu("mnuHelp");
    mnuIstruc = item(mnuHelp, "mnuIstruc");
    mnuHelp->addSeparator();
    mnuAbout = item(mnuHelp, "mnuAbout");
}

void MDIForm1::buildStatusBars() {
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Minimum widths in twips, converted by twips(); the fourth panel has no width and takes
    // stretch 1, filling the rest of the bar with live event lines.
    const int widths[3] = {2500, 700, 1500};
    for (int i = 0; i < 4; ++i) {
        pannello[i] = new QLabel(this);
        pannello[i]->setObjectName(QStringLiteral("pannello%1").arg(i + 1));
        pannello[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i < 3) {
            // At least the given width; wider when the text needs it (long dates).
            pannello[i]->setMinimumWidth(twips(this, widths[i]));
            StatusBar1->addWidget(pannello[i]);
        } else {
            StatusBar1->addWidget(pannello[i], 1);
        }
    }
    banner = new QLabel(StatusBar2);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAlignment(Qt::AlignCenter);
    StatusBar2->addWidget(banner, 1);
}

void MDIForm1::AggiornaDidascalie() {
    applicaTraduzioniQt(Lingua().lingua());
    setWindowTitle(L(u"Visualizzatore di eventi per KVR220") + QStringLiteral(" - V") + kVersione);
    mnuFile->setTitle(L(u"&File"));
    mnuImpCom->setText(L(u"&Rileva KVR220"));
    mnuImpPrn->setText(L(u"Imposta &Stampante"));
    mnuExit->setText(L(u"&Esci"));
    mnuAnagrafica->setTitle(L(u"&Anagrafica"));
    mnuUtenti->setText(L(u"&Lista Utenti"));
    mnuConsult->setTitle(L(u"&Consultazioni"));
    mnuEventi->setText(L(u"&Ricerca Eventi"));
    mnuEventiOdierni->setText(L(u"&Ultimi Eventi"));
    mnuPrnLastEv->setText(L(u"&Stampa Ultimi Eventi"));
    mnuStrumenti->setTitle(L(u"&Strumenti"));
    mnuSetupchkKVR->setText(L(u"&Setup per controllo KVR220"));
    mnuNumEvOdVis->setText(L(u"&Numero eventi odierni da visualizzare"));
    mnuAllData->setText(L(u"&Allineamento Data"));
    mnuImpBaud->setText(L(u"Imposta &Baudrate"));
    mnuPassKvr220->setText(QStringLiteral("Password &KVR220"));
    mnuRecLastEv->setText(L("&Recupero ultimi eventi dell'KVR"));
    // The password item keeps its state (switch on or off) in the new language.
    setPasswordShown(mnuAttPass->property("passwordSet").toBool());
    mnuHelp->setTitle(L(u"&?"));
    mnuIstruc->setText(L(u"&Istruzioni KVR220"));
    mnuAbout->setText(L(u"&Informazioni su KVR220"));
    banner->setText(Lingua().banner());
}

bool MDIForm1::mainMenusEnabled() const {
    // The File menu stands for all five, since setMainMenusEnabled always sets them together.
    return mnuFile->isEnabled();
}

void MDIForm1::setMainMenusEnabled(bool on) {
    for (QMenu* m : {mnuFile, mnuAnagrafica, mnuConsult, mnuStrumenti, mnuHelp}) {
        m->setEnabled(on);
        // The menu action is disabled too, so the title in the menu bar greys out and cannot be
        // opened.
        m->menuAction()->setEnabled(on);
    }
}

void MDIForm1::aggiornaMenu() {
    // Menus come back only when neither detection nor the password prompt is pending; each flag is
    // cleared by its own handler.
    setMainMenusEnabled(!rilevamento_ && !attesaLogin_);
}

void MDIForm1::setPasswordShown(bool set) {
    mnuAttPass->setProperty("passwordSet", set);
    mnuAttPass->setText(set ? L(u"&Disabilitazione Password") : L(u"&Abilitazione Password"));
}

void MDIForm1::setConnected(bool on) {
    env_.stato.Collegato = on;
    // The shared flag and the panel are set together, so the panel always shows the state the
    // program acts on.
    pannello[2]->setText(on ? QStringLiteral("KVR220: ON") : QStringLiteral("KVR220: OFF"));
}

void MDIForm1::refreshClockPanels() {
    const QDateTime now = env_.adesso();
    pannello[0]->setText(DataEstesa(Lingua(), now.date()));
    pannello[1]->setText(now.time().toString(QStringLiteral("hh:mm")));
}

// ---------------------------------------------------------------------------------------------
// Start-up sequence

void MDIForm1::tmrShow_Timer() {
    tmrShow.stop();
    rilevamento_ = true;
    aggiornaMenu();
    // On a first run the detection form and the password prompt open together; otherwise detection
    // runs first and the password is checked after it.
    if (env_.stato.PrimoAvvio == 1) {
        // The scan and the password prompt are up together; the menus wait for both.
        apriRilevamento(1);
        checkProgramPassword();
    } else {
        detectAtStart();
    }
}

void MDIForm1::apriRilevamento(int mode) {
    objConKvr = new FrmConKvr(env_, mode, this);
    connect(objConKvr, &FrmConKvr::Chiudi, this, &MDIForm1::objConKvr_Chiudi);
    objConKvr->show();
}

void MDIForm1::detectAtStart() {
    // Retry calls detectAtStart again and returns, so afterStartDetection runs once, after the
    // last attempt.
    chkConKVR(env_.link, env_.stato.imp, this, [this](bool found) {
        if (found) {
            setConnected(true);
            tmrCheck.start(kCheckTickMs);
        } else if (
            env_.messaggi.mostra(
                this,
                L("Non è stato rilevato l'KVR220!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato al PC!"),
                Icona::Critica, Pulsanti::RiprovaAnnulla) == Risposta::Riprova) {
            detectAtStart();
            return;
        } else {
            setConnected(false);
        }
        afterStartDetection();
    });
}

void MDIForm1::afterStartDetection() {
    // The detection flag is cleared before checkProgramPassword, which may set attesaLogin_; only
    // then does aggiornaMenu decide whether the menus open.
    rilevamento_ = false;
    ApriGiornoCorrente();
    checkProgramPassword();
    aggiornaMenu();
}

void MDIForm1::checkProgramPassword() {
    const std::optional<QByteArray> line = LeggiRigaPassword(env_.paths);
    // A missing or unreadable password line ends the program; exitRequested_ lets closeEvent
    // accept the close even with the menus disabled, and avvioConcluso is emitted on both paths.
    if (!line) {
        env_.messaggi.mostra(this, L("File mancante o danneggiato!\r\nRieseguire l'installazione!"),
                             Icona::Critica);
        exitRequested_ = true;
        close();
        emit avvioConcluso();
        return;
    }
    // With a password set, the menus stay disabled until objPassProg_Chiudi receives result 1.
    if (PasswordImpostata(*line)) {
        setPasswordShown(true);
        attesaLogin_ = true;
        aggiornaMenu();
        showPasswordPrompt(false);
    }
    emit avvioConcluso();
}

void MDIForm1::showPasswordPrompt(bool switchOff) {
    objPassProg = new FrmPassProg(env_, switchOff, this);
    objPassProg->setAttribute(Qt::WA_DeleteOnClose);
    connect(objPassProg, &FrmPassProg::Chiudi, this, &MDIForm1::objPassProg_Chiudi);
    objPassProg->show();
    piazzaSopra(objPassProg, this, 3);
}

// ---------------------------------------------------------------------------------------------
// Reports of the child windows

void MDIForm1::objConKvr_Chiudi(int mode, int port, int language, const QString& settings) {
    rilevamento_ = false;
    aggiornaMenu();
    // Settings "0" is what the detection form reports when no unit was found.
    if (settings == u"0") {
        env_.messaggi.mostra(
            this,
            L("Nessun KVR220 è stato rilevato!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato alla seriale del PC.\r\nPer rilevare l'KVR220 successivamente selezionare la voce 'Rileva KVR220' dal menu 'File' o riavviare il programma!"),
            Icona::Critica);
        setConnected(false);
        // The start-up detection of a first run has ended: today's file and the clock panels
        // are kept up as after any start.
        if (mode == 1) ApriGiornoCorrente();
        return;
    }
    Impostazioni& imp = env_.stato.imp;
    SettingsFile file(env_.paths);
    // Until the file holds the program's lines every start is a first run, so a detection from
    // the menu after a first-run write that failed writes them all too.
    const bool tutte = mode == 1 || file.PrimoAvvio();
    Status scritte;
    if (tutte) {
        // Defaults written with the first detection: a check every 60 minutes and 25 of today's
        // events.
        imp.MinutiCheck = 60;
        imp.NumEvOd = 25;
        // The printer the program prints to: the system's default, as nothing chose another.
        imp.IndiceStampante = IndiceStampanteCorrente(env_.stampanti);
        // Six lines from the values found; port 3 gives "COM=3".
        scritte = file.ScriviTutto({QStringLiteral("COM=%1").arg(port),
                                    QStringLiteral("SETTINGS=") + settings,
                                    QStringLiteral("LINGUA=%1").arg(language),
                                    QStringLiteral("CHECK=%1").arg(imp.MinutiCheck),
                                    QStringLiteral("NUMEVOD=%1").arg(imp.NumEvOd),
                                    QStringLiteral("PRN=%1").arg(imp.IndiceStampante)});
        countdown = imp.MinutiCheck;
        // A file that could not be written leaves the next start a first run.
        if (scritte) env_.stato.PrimoAvvio = 0;
    } else {
        // Only the COM, SETTINGS and LINGUA lines are replaced; the other lines are kept.
        scritte = file.ScriviImpostazioni(
            {{QStringLiteral("COM"), QStringLiteral("COM=%1").arg(port)},
             {QStringLiteral("SETTINGS"), QStringLiteral("SETTINGS=") + settings},
             {QStringLiteral("LINGUA"), QStringLiteral("LINGUA=%1").arg(language)}});
    }
    // The settings in memory follow the detection whether or not the file was written.
    imp.Lingua = language;
    imp.NumCom = port;
    imp.Settings = settings;
    Lingua().CaricaLingua(imp.Lingua);
    // reader_ exists only once armLiveEvents has run; the new language's word reaches it through a
    // link job rather than being set from this window.
    if (reader_) {
        const QByteArray word = ConsoleWords::from(Lingua()).activated;
        env_.link.run(
            [reader = reader_, word](LinkSession&) {
                reader->setActivatedWord(word);
                return Status::ok();
            },
            this, {});
    }
    AggiornaDidascalie();
    refreshClockPanels();
    // The unit found is used all the same; the user learns that it is not remembered.
    if (!scritte) {
        mostraFileNonScritto(
            env_.messaggi, this, file.percorso(),
            tutte ? L("Al prossimo avvio l'KVR220 verrà cercato di nuovo.")
                  : L(u"Le impostazioni valgono solo fino alla chiusura del programma."));
    }

    auto opened = std::make_shared<Status>();
    env_.link.run(
        [=](LinkSession& s) {
            // Closed first, so the port is reopened with the found port and settings even if it
            // was already open.
            s.conKvr.close();
            *opened = s.conKvr.open(port, settings);
            return *opened;
        },
        this,
        [this](Status status) {
            // On failure there is no day file and no presence check until another detection.
            setConnected(bool(status));
            if (!status) {
                mostraEsitoOperazione(env_.messaggi, this, status);
                return;
            }
            ApriGiornoCorrente();
            tmrCheck.start(kCheckTickMs);
        });
}

// Prompt results: 1 login accepted, 2 leave the program, 3 switching the password off confirmed;
// any other value changes nothing.
void MDIForm1::objPassProg_Chiudi(int result) {
    switch (result) {
        case 1:
            attesaLogin_ = false;
            aggiornaMenu();
            break;
        case 2:
            exitRequested_ = true;
            close();
            break;
        case 3:
            // The item goes on saying "a password is set" until the file says otherwise.
            if (!ScriviRigaPassword(env_.paths, QByteArray(10, ' '))) {
                mostraFileNonScritto(env_.messaggi, this, env_.paths.path(kPasswordFile),
                                     L(u"La password non è stata disattivata."));
                break;
            }
            setPasswordShown(false);
            break;
        default:
            break;
    }
}

void MDIForm1::objProbColl_OKRicoll(int result) {
    // Result 1 resumes the minute ticks; otherwise checks stay stopped until a later detection
    // starts them. The flashing ends either way.
    if (result == 1) {
        setConnected(true);
        tmrCheck.start(kCheckTickMs);
    } else {
        setConnected(false);
        tmrCheck.stop();
    }
    lampeggio = false;
    tmrFlash.stop();
}

void MDIForm1::objTempochk_ModificaMin(int minutes) {
    // -1 means the setup window closed without a new value; SetupAperto is cleared in both cases.
    if (minutes != -1) {
        env_.stato.imp.MinutiCheck = minutes;
        countdown = minutes;
        SettingsFile file(env_.paths);
        if (!file.ScriviImpostazione(u"CHECK", QStringLiteral("CHECK=%1").arg(minutes))) {
            mostraFileNonScritto(
                env_.messaggi, this, file.percorso(),
                L(u"Le impostazioni valgono solo fino alla chiusura del programma."));
        }
    }
    SetupAperto = false;
}

// ---------------------------------------------------------------------------------------------
// Menus

void MDIForm1::mnuImpCom_Click() {
    if (env_.stato.Collegato) {
        env_.messaggi.mostra(this, L(u"KVR220 già rilevato e correttamente collegato!"),
                             Icona::Informazione);
        return;
    }
    // PrimoAvvio 2 marks a detection asked for from the menu.
    env_.stato.PrimoAvvio = 2;
    rilevamento_ = true;
    aggiornaMenu();
    apriRilevamento(2);
}

void MDIForm1::mnuAttPass_Click() {
    // One password window at a time: an open one comes to the front.
    for (QWidget* open : {static_cast<QWidget*>(objInsPass), static_cast<QWidget*>(objPassProg)}) {
        if (!open || !open->isVisible()) continue;
        open->raise();
        open->activateWindow();
        return;
    }
    // The property kept by setPasswordShown decides between setting a password and switching it
    // off.
    if (!mnuAttPass->property("passwordSet").toBool()) {
        objInsPass = new FrmInsPass(env_, this, StatusBar1->height());
        connect(objInsPass, &FrmInsPass::PasswordImpostata, this,
                [this] { setPasswordShown(true); });
        objInsPass->show();
    } else {
        showPasswordPrompt(true);
    }
}

void MDIForm1::mnuExit_Click() {
    exitRequested_ = true;
    close();
}

// ---------------------------------------------------------------------------------------------
// Timers

void MDIForm1::tmrCheck_Timer() {
    // Stopped on entry and restarted on each path that goes on, so no tick arrives while chkConKVR
    // is running.
    tmrCheck.stop();
    // A value below 1 turns checks off, but the ticks go on so a later setting takes effect.
    if (env_.stato.imp.MinutiCheck < 1) {
        tmrCheck.start(kCheckTickMs);
        return;
    }
    // With MinutiCheck 3 the countdown goes 3, 2, 1, and the third tick reaches 0 and checks: one
    // check every three minutes.
    if (--countdown > 0) {
        tmrCheck.start(kCheckTickMs);
        return;
    }
    countdown = env_.stato.imp.MinutiCheck;
    chkConKVR(env_.link, env_.stato.imp, this, [this](bool found) {
        if (found) {
            tmrCheck.start(kCheckTickMs);
            return;
        }
        // Not found: tmrCheck stays stopped until objProbColl_OKRicoll decides.
        setConnected(false);
        objProbColl = new FrmProbColl(env_, this);
        objProbColl->setAttribute(Qt::WA_DeleteOnClose);
        connect(objProbColl, &FrmProbColl::OKRicoll, this, &MDIForm1::objProbColl_OKRicoll);
        objProbColl->show();
        piazzaSopra(objProbColl, this, 3);
        lampeggio = true;
        tmrFlash.start(kFlashMs);
    });
}

void MDIForm1::tmrFlash_Timer() {
    // Repeats every 300 ms until objProbColl_OKRicoll stops tmrFlash.
    QApplication::alert(this, kFlashMs);
}

void MDIForm1::tmrRefresh_Timer() {
    refreshClockPanels();
    const QDate today = env_.adesso().date();
    const QString key = dayKey(today.day(), today.month(), today.year());
    // Same day: only the panels were refreshed.
    if (key == currentDay_) return;
    // A new day: its own file, made from the template.
    currentDay_ = key;
    env_.link.run([store = store_, key](LinkSession&) { return store->openDay(key); }, this,
                  [this](Status s) {
                      if (s) return;
                      // Live events cannot be stored: say so now, and with every event.
                      pannello[3]->setText(fileDamagedText(s));
                      env_.messaggi.mostra(this, fileDamagedText(s), Icona::Critica);
                  });
}

QString MDIForm1::fileDamagedText(const Status& s) const {
    // The first line of the language table's "missing or damaged file" message, and the file.
    const QString message = L("File mancante o danneggiato!\r\nRieseguire l'installazione!");
    // The message's first line, then the part of the status detail before its first ": ".
    return message.section(QStringLiteral("\r\n"), 0, 0) + QStringLiteral(" ") +
           s.detail().section(QStringLiteral(": "), 0, 0);
}

void MDIForm1::ApriGiornoCorrente() {
    // Clearing the key forces tmrRefresh_Timer to open today's file even when the day has not
    // changed since an earlier call.
    currentDay_.clear();
    tmrRefresh_Timer();  // the panels, and today's file
    armLiveEvents();
    tmrRefresh.start(kRefreshMs);
}

void MDIForm1::armLiveEvents() {
    // ApriGiornoCorrente runs after each successful detection, but the reader is installed only
    // once.
    if (liveArmed_) return;
    liveArmed_ = true;
    reader_ = std::make_shared<LiveReader>(ConsoleWords::from(Lingua()).activated,
                                           [clock = env_.adesso] { return clock().date(); });
    // h.reported refers to the session `s`, so the hooks are rebuilt for each call instead of
    // being kept.
    auto hooks = [this, store = store_](LinkSession& s) {
        LiveReader::Hooks h;
        h.store = [store](const EventRow& row) { return store->append(row); };
        h.reported = [this, &s](const QByteArray& line, const EventRow& row, const Status& stored) {
            s.post([this, line, numUte = row.NumUte, stored] {
                liveEventStored(line, numUte, stored);
            });
        };
        return h;
    };
    env_.link.setIdleReader(
        this,
        [this, hooks, reader = reader_](LinkSession& s) {
            // The unit is talking: the presence check waits until it has been quiet a while.
            if (reader->onData(s.conKvr, s.clock, hooks(s)) > 0)
                s.post([this] { postponeCheck(); });
        },
        [hooks, reader = reader_](LinkSession& s) {
            reader->finishLine(s.conKvr, s.clock, hooks(s));
        });
}

void MDIForm1::postponeCheck() {
    // Only a running check is postponed: one stopped by an operation or a lost connection
    // stays stopped.
    if (tmrCheck.isActive()) tmrCheck.start(kCheckTickMs);
}

void MDIForm1::liveEventStored(const QByteArray& line, const QString& numUte,
                               const Status& stored) {
    // Shown only once it is on disk; a line that could not be stored says so.
    const QString text = QString::fromLatin1(line).trimmed();
    // The panel shows the trimmed line; a storing failure adds the damaged-file text after it.
    pannello[3]->setText(stored ? text : text + QStringLiteral("  -  ") + fileDamagedText(stored));
    // Set even when the event could not be stored, with its user number.
    env_.stato.EventoRicevuto = true;
    env_.stato.NumUteRicevuto = numUte;
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void MDIForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (splashShown_) return;
    // The splash appears once per window, on its first showing.
    splashShown_ = true;
    auto* splash = new Splash(this);  // owned by the window, so never left behind
    splash->show();
    splash->raise();
}

void MDIForm1::closeEvent(QCloseEvent* event) {
    // The close box is refused while the File menu is disabled (start-up, detection, password
    // prompt); the program's own closes always go through.
    if (!exitRequested_ && !mnuFile->isEnabled()) {
        event->ignore();
        return;
    }
    // An open user list asks about its unsaved changes first; Cancel keeps the program open.
    if (!FrmLstUtenti::chiudiAperto(this)) {
        // Cleared so that the close-box rule holds again for the next attempt.
        exitRequested_ = false;
        event->ignore();
        return;
    }
    // Timers are stopped first, so no check, refresh or flash fires while the store is being
    // closed.
    tmrCheck.stop();
    tmrRefresh.stop();
    tmrFlash.stop();
    if (objProbColl) objProbColl->close();
    // The event store is closed inside a link job, with no completion callback.
    env_.link.run(
        [store = store_](LinkSession&) {
            store->close();
            return Status::ok();
        },
        this, {});
    event->accept();
}

}  // namespace kvr
