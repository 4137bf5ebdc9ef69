#include "app/ui/mdiform1.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/usersettings.h"
#include "app/ui/frmimpstampa.h"
#include "app/ui/frminfo.h"
#include "app/ui/frmistruzioni.h"
#include "app/ui/frmnumevod.h"
#include "app/ui/frmtempochk.h"
#include "app/ui/splash.h"
#include "base/lingua.h"
#include "base/routines.h"
#include "base/settings.h"
#include "base/ui/accesskeys.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
#include "base/ui/traduzioniqt.h"
#include "events/eventstore.h"
#include "events/ui/frmeventi.h"
#include "events/ui/frmeventiodierni.h"
#include "events/ui/frmprnlastev.h"
#include "link/ui/frmprobcoll.h"
#include "link/unitlink.h"
#include "link/unitstate.h"
#include "operations/unitsupervisor.h"
#include "operations/ui/frmalldata.h"
#include "operations/ui/frmbaud.h"
#include "operations/ui/frminspasskvr.h"
#include "operations/ui/frmreclast.h"
#include "registry/ui/frmlstutenti.h"

namespace kvr {

using namespace Qt::StringLiterals;

// A window of type W is opened once: when one is open, it comes to the front instead.
template <typename W, typename... Args>
W* MDIForm1::openOnce(Args&&... args) {
    for (W* open : findChildren<W*>())
        if (toFront(open)) return open;  // a closed one waits to be deleted
    auto* window = new W(std::forward<Args>(args)...);
    window->show();
    return window;
}

MDIForm1::MDIForm1(Environment& env, ProgramState& stato, QWidget* parent)
    : QMainWindow(parent),
      env_(env),
      stato_(stato),
      supervisor_(new UnitSupervisor(
          env.link, env.unitState, std::make_shared<EventStore>(env.paths, env.key), env.imp,
          [&imp = env.imp] { return imp.MinutiCheck; }, env.now, {}, this)) {
    setObjectName(QStringLiteral("MDIForm1"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* area = new QMdiArea(central);
    area->setObjectName(QStringLiteral("mdiArea"));
    layout->addWidget(area, 1);
    StatusBar2 = new QStatusBar(central);
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    StatusBar2->setSizeGripEnabled(false);
    layout->addWidget(StatusBar2);
    setCentralWidget(central);

    buildMenus();
    buildStatusBars();
    password_ = new ProgramPassword(env_, this, mnuAttPass, StatusBar1->height());
    connect(mnuAttPass, &QAction::triggered, password_, &ProgramPassword::itemClicked);
    connect(password_, &ProgramPassword::loggedIn, this, &MDIForm1::updateMenus);
    connect(password_, &ProgramPassword::loginAbandoned, this, &MDIForm1::closeApplication);
    if (env_.paths.consultation()) refuseWritingItems();
    // Alt+letter presses the buttons of the window in front before it opens a menu.
    new AccessKeys(this);
    // No menu until the start-up sequence has run: a program password is asked for first.
    updateMenus();

    // 1. The whole screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    // 2. The three flags (the presence check's countdown is the supervisor's).
    SetupAperto = IstruzioniAperte = lampeggio = false;
    // 3. The splash, without blocking: shown with the window (showEvent), so that it stands
    //    above it.
    // 4-6. Captions and status bars.
    AggiornaDidascalie();
    refreshClockPanels();
    pannello[2]->setText(QStringLiteral("KVR220:"));

    tmrShow.setSingleShot(true);
    connect(&tmrShow, &QTimer::timeout, this, &MDIForm1::tmrShow_Timer);
    watchSupervisor();
    connect(&tmrFlash, &QTimer::timeout, this, &MDIForm1::tmrFlash_Timer);
    connect(&tmrRefresh, &QTimer::timeout, this, &MDIForm1::tmrRefresh_Timer);
    // 7. The start-up sequence, three seconds from now.
    tmrShow.start(3000);
}

MDIForm1::~MDIForm1() = default;

const std::shared_ptr<EventStore>& MDIForm1::eventStore() const {
    return supervisor_->store();
}

// Each menu and item gets its object name and the language row of its caption here, once;
// AggiornaDidascalie sets every caption from its row.
void MDIForm1::buildMenus() {
    const char* const kCaption = "captionRow";
    auto item = [&](QMenu* menu, const char* name, QString row, void (MDIForm1::*slot)() = nullptr) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty(kCaption, row);
        if (slot) connect(a, &QAction::triggered, this, slot);
        return a;
    };
    auto menu = [&](const char* name, QString row) {
        QMenu* m = menuBar()->addMenu(QString());
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setProperty(kCaption, row);
        return m;
    };
    const auto opens = [this](QAction* a, auto open) { connect(a, &QAction::triggered, this, open); };
    mnuFile = menu("mnuFile", u"&File"_s);
    mnuImpCom = item(mnuFile, "mnuImpCom", u"&Rileva KVR220"_s, &MDIForm1::mnuImpCom_Click);
    mnuImpPrn = item(mnuFile, "mnuImpPrn", u"Imposta &Stampante"_s);
    opens(mnuImpPrn, [this] { openOnce<FrmImpStampa>(env_, this); });
    mnuFile->addSeparator();
    mnuExit = item(mnuFile, "mnuExit", u"&Esci"_s, &MDIForm1::mnuExit_Click);

    mnuAnagrafica = menu("mnuAnagrafica", u"&Anagrafica"_s);
    mnuUtenti = item(mnuAnagrafica, "mnuUtenti", u"&Lista Utenti"_s);
    opens(mnuUtenti, [this] { FrmLstUtenti::open(env_, this); });

    mnuConsult = menu("mnuConsult", u"&Consultazioni"_s);
    mnuEventi = item(mnuConsult, "mnuEventi", u"&Ricerca Eventi"_s);
    opens(mnuEventi, [this] { FrmEventi::open(env_, this); });
    mnuEventiOdierni = item(mnuConsult, "mnuEventiOdierni", u"&Ultimi Eventi"_s);
    opens(mnuEventiOdierni, [this] { FrmEventiOdierni::open(env_, this); });
    mnuPrnLastEv = item(mnuConsult, "mnuPrnLastEv", u"&Stampa Ultimi Eventi"_s);
    opens(mnuPrnLastEv, [this] { openOnce<FrmPrnLastEv>(env_, this); });

    mnuStrumenti = menu("mnuStrumenti", u"&Strumenti"_s);
    mnuSetupchkKVR = item(mnuStrumenti, "mnuSetupchkKVR", u"&Setup per controllo KVR220"_s,
                          &MDIForm1::mnuSetupchkKVR_Click);
    mnuNumEvOdVis =
        item(mnuStrumenti, "mnuNumEvOdVis", u"&Numero eventi odierni da visualizzare"_s);
    opens(mnuNumEvOdVis, [this] { openOnce<FrmNumEvOd>(env_, this); });
    mnuStrumenti->addSeparator();
    mnuAllData = item(mnuStrumenti, "mnuAllData", u"A&llineamento Data"_s);
    opens(mnuAllData, [this] { openOnce<FrmAllData>(env_, this); });
    mnuImpBaud = item(mnuStrumenti, "mnuImpBaud", u"Imposta &Baudrate"_s);
    opens(mnuImpBaud, [this] { openOnce<FrmBaud>(env_, this); });
    // The unit's own name: the same in every language.
    mnuPassKvr220 = item(mnuStrumenti, "mnuPassKvr220", QString());
    mnuPassKvr220->setText(QStringLiteral("Password &KVR220"));
    opens(mnuPassKvr220, [this] { openOnce<FrmInsPassKvr>(env_, this); });
    mnuRecLastEv = item(mnuStrumenti, "mnuRecLastEv", u"&Recupero ultimi eventi dell'KVR"_s);
    opens(mnuRecLastEv, [this] { openOnce<FrmRecLast>(env_, eventStore(), this); });
    mnuStrumenti->addSeparator();
    // Its caption says whether a password is set.
    mnuAttPass = item(mnuStrumenti, "mnuAttPass", QString());

    mnuHelp = menu("mnuHelp", u"&?"_s);
    mnuIstruc = item(mnuHelp, "mnuIstruc", u"&Istruzioni KVR220"_s, &MDIForm1::mnuIstruc_Click);
    mnuHelp->addSeparator();
    mnuAbout = item(mnuHelp, "mnuAbout", u"In&formazioni su KVR220"_s);
    opens(mnuAbout, [this] { openOnce<FrmInfo>(this); });
}

void MDIForm1::refuseWritingItems() {
    for (QAction* a : {mnuSetupchkKVR, mnuAllData, mnuImpBaud, mnuPassKvr220, mnuRecLastEv,
                       mnuAttPass}) {
        disconnect(a, &QAction::triggered, nullptr, nullptr);
        connect(a, &QAction::triggered, this, &MDIForm1::tellWithoutUnit);
    }
}

void MDIForm1::buildStatusBars() {
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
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
    setWindowTitle(L(u"Visualizzatore di eventi per KVR220") + QStringLiteral(" - V") + kVersione +
                   (env_.paths.consultation() ? QStringLiteral(" - ") + L(u"Sola consultazione")
                                              : QString()));
    // No live event ever comes in consultation: its panel keeps saying why.
    if (env_.paths.consultation()) pannello[3]->setText(L(u"Sola consultazione"));
    for (QAction* a : menuBar()->findChildren<QAction*>()) {
        const QString row = a->property("captionRow").toString();
        if (!row.isEmpty()) a->setText(L(row));
    }
    if (password_) password_->retranslate();
    banner->setText(Lingua().banner());
}

bool MDIForm1::mainMenusEnabled() const {
    return mnuFile->isEnabled();
}

void MDIForm1::setMainMenusEnabled(bool on) {
    for (QMenu* m : {mnuFile, mnuAnagrafica, mnuConsult, mnuStrumenti, mnuHelp}) {
        m->setEnabled(on);
        m->menuAction()->setEnabled(on);
    }
}

void MDIForm1::updateMenus() {
    setMainMenusEnabled(!detecting_ && !(password_ && password_->awaitingLogin()));
}

void MDIForm1::refreshClockPanels() {
    const QDateTime now = env_.now();
    pannello[0]->setText(DataEstesa(Lingua(), now.date()));
    pannello[1]->setText(now.time().toString(QStringLiteral("hh:mm")));
}

// ---------------------------------------------------------------------------------------------
// The program password

void MDIForm1::checkProgramPassword() {
    if (!password_->atStart()) closeApplication();
    updateMenus();
    emit avvioConcluso();
}

// ---------------------------------------------------------------------------------------------
// Settings dialogs

void MDIForm1::mnuSetupchkKVR_Click() {
    // One check window at a time: a second click brings the open one forward.
    if (SetupAperto) {
        toFront(objTempochk);
        return;
    }
    objTempochk = new FrmTempochk(env_, this, StatusBar1->height());
    connect(objTempochk, &FrmTempochk::ModificaMin, this, &MDIForm1::objTempochk_ModificaMin);
    SetupAperto = true;
    objTempochk->show();
}

void MDIForm1::objTempochk_ModificaMin(int minutes) {
    SetupAperto = false;
    if (minutes == -1) return;
    // The interval in use changes only once the settings file holds it.
    if (!setCheckMinutes(env_.paths, env_.imp, minutes)) {
        showFileNotWritten(env_.messages, this, SettingsFile(env_.paths).path(),
                             L(u"L'impostazione non è stata modificata."));
        return;
    }
    supervisor_->resetCountdown();
}

// ---------------------------------------------------------------------------------------------
// Instructions

void MDIForm1::mnuIstruc_Click() {
    if (IstruzioniAperte) return;
    // The viewer is part of the program: there is always a reader for the manuals.
    objIstruzioni = new FrmIstruzioni(env_, this);
    connect(objIstruzioni, &FrmIstruzioni::Chiudi, this, &MDIForm1::objIstruzioni_Chiudi);
    objIstruzioni->Istruzioni = 0;
    // Set before the manual is opened: a manual that cannot be shown closes the window at once,
    // and its report clears the flag again.
    IstruzioniAperte = true;
    objIstruzioni->Form_Load();
}

void MDIForm1::objIstruzioni_Chiudi() {
    IstruzioniAperte = false;
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void MDIForm1::mnuExit_Click() {
    closeApplication();
}

// The program's own close, which the close box's rules do not hold back.
void MDIForm1::closeApplication() {
    exitRequested_ = true;
    close();
}

void MDIForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (splashShown_) return;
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
    if (!FrmLstUtenti::closeOpen(this)) {
        exitRequested_ = false;
        event->ignore();
        return;
    }
    tmrRefresh.stop();
    tmrFlash.stop();
    if (objProbColl) objProbColl->close();
    // The line being received is let end and stored, the day files and the port are closed.
    supervisor_->stop([] {});
    event->accept();
}

}  // namespace kvr
