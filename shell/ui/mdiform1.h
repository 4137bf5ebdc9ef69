#pragma once
// The main window: the frame that fills the screen, holds the menus, the two status bars and
// the timers, runs the start-up sequence (detection of the unit, program password), keeps the
// connection state and reacts to what its child windows report.

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "base/status.h"
#include "shell/ui/ambiente.h"

class QMenu;
class QAction;
class QStatusBar;

namespace kvr {

class EventStore;
class LiveReader;
class FrmConKvr;
class FrmInsPass;
class FrmPassProg;
class FrmProbColl;

class MDIForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit MDIForm1(Ambiente& env, QWidget* parent = nullptr);
    ~MDIForm1() override;

    // Menus, in menu-bar order.
    QMenu *mnuFile, *mnuAnagrafica, *mnuConsult, *mnuStrumenti, *mnuHelp;
    QAction *mnuImpCom, *mnuImpPrn, *mnuExit;
    QAction* mnuUtenti;
    QAction *mnuEventi, *mnuEventiOdierni, *mnuPrnLastEv;
    QAction *mnuSetupchkKVR, *mnuNumEvOdVis, *mnuAllData, *mnuImpBaud, *mnuPassKvr220,
        *mnuRecLastEv, *mnuAttPass;
    QAction *mnuIstruc, *mnuAbout;

    // StatusBar1's four panels (long date, hh:mm, connection, last event) and StatusBar2.
    QStatusBar* StatusBar1;
    QLabel* pannello[4];
    QStatusBar* StatusBar2;
    QLabel* banner;

    QTimer tmrShow, tmrCheck, tmrFlash, tmrRefresh;

    // Minutes left to the next presence check.
    int countdown = 0;
    bool SetupAperto = false;
    bool IstruzioniAperte = false;
    bool lampeggio = false;

    QPointer<FrmConKvr> objConKvr;
    QPointer<FrmPassProg> objPassProg;
    QPointer<FrmInsPass> objInsPass;
    QPointer<FrmProbColl> objProbColl;

    // The store of the day's events, for the windows that run link jobs on it.
    const std::shared_ptr<EventStore>& eventStore() const { return store_; }

    bool mainMenusEnabled() const;

  public slots:
    void AggiornaDidascalie();
    void tmrShow_Timer();
    void tmrCheck_Timer();
    void tmrFlash_Timer();
    void tmrRefresh_Timer();
    void mnuImpCom_Click();
    void mnuAttPass_Click();
    void mnuExit_Click();
    void objConKvr_Chiudi(int mode, int port, int language, const QString& settings);
    void objPassProg_Chiudi(int result);
    void objProbColl_OKRicoll(int result);
    void objTempochk_ModificaMin(int minutes);
    void ApriGiornoCorrente();

  signals:
    // The start-up sequence has run its course (detection and password prompt shown or not).
    void avvioConcluso();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildMenus();
    void buildStatusBars();
    void setMainMenusEnabled(bool on);
    // Enables the main menus only when no detection runs and no login is awaited.
    void aggiornaMenu();
    void setPasswordShown(bool set);
    void apriRilevamento(int mode);
    void setConnected(bool on);
    void detectAtStart();
    void afterStartDetection();
    void checkProgramPassword();
    void showPasswordPrompt(bool switchOff);
    void refreshClockPanels();
    QString fileDamagedText(const Status& s) const;
    template <typename W, typename... Args>
    W* apriUnaVolta(Args&&... args);
    void armLiveEvents();
    void postponeCheck();
    void liveEventStored(const QByteArray& line, const QString& numUte, const Status& stored);

    Ambiente& env_;
    // The current day file and the live-line reader; used on the link's thread only.
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<LiveReader> reader_;
    // The day whose file is open (DD-MM-YYYY).
    QString currentDay_;
    bool liveArmed_ = false;
    // From construction until the start-up detection has ended, and while a detection asked for
    // from the menu runs.
    bool rilevamento_ = true;
    // From the moment the login prompt is shown until the right password is given.
    bool attesaLogin_ = false;
    bool exitRequested_ = false;
    bool splashShown_ = false;
};

}  // namespace kvr
