#pragma once
// The main window: the frame that fills the screen, holds the menus, the two status bars and
// the timers, runs the start-up sequence (detection of the unit, program password), shows the
// connection state and reacts to what its child windows report.
//
// mdiform1.cpp builds the frame, its menus and captions and closes it; mdiform1_unit.cpp holds
// what concerns the unit: the start-up sequence, the detections, and what the window shows of
// the unit's supervisor (operations/unitsupervisor.h), which owns the presence check, the
// reconnection, the live events and the day file.

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "operations/avvio.h"
#include "app/ui/programpassword.h"
#include "base/status.h"
#include "base/ui/environment.h"
#include "link/detection.h"

class QMenu;
class QAction;
class QStatusBar;

namespace kvr {

class EventStore;
struct EventRow;
class FrmConKvr;
class FrmInsPass;
class FrmIstruzioni;
class FrmProbColl;
class FrmTempochk;
class UnitSupervisor;

class MDIForm1 : public QMainWindow {
    Q_OBJECT
  public:
    // `stato` is the program's state as the start routine left it; `env` holds its settings.
    MDIForm1(Environment& env, ProgramState& stato, QWidget* parent = nullptr);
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

    // tmrRefresh: the clock panels, every four seconds.
    QTimer tmrShow, tmrFlash, tmrRefresh;

    bool SetupAperto = false;
    bool IstruzioniAperte = false;
    bool lampeggio = false;

    QPointer<FrmConKvr> objConKvr;
    QPointer<FrmProbColl> objProbColl;
    QPointer<FrmTempochk> objTempochk;
    QPointer<FrmIstruzioni> objIstruzioni;

    // The program password: its prompt at start and its menu item.
    ProgramPassword& password() { return *password_; }
    // The supervisor of the unit session, which the window observes.
    UnitSupervisor& supervisor() { return *supervisor_; }
    // The store of the day's events, for the windows that run link jobs on it.
    const std::shared_ptr<EventStore>& eventStore() const;

    bool mainMenusEnabled() const;

  public slots:
    void AggiornaDidascalie();
    void tmrShow_Timer();
    void tmrFlash_Timer();
    void tmrRefresh_Timer();
    void mnuImpCom_Click();
    void mnuExit_Click();
    void objConKvr_Chiudi(DetectionMode mode, const ScanResult& trovato);
    void objProbColl_OKRicoll(bool ricollegato);
    void mnuSetupchkKVR_Click();
    void objTempochk_ModificaMin(int minutes);
    void mnuIstruc_Click();
    void objIstruzioni_Chiudi();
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
    void updateMenus();
    void openDetection(DetectionMode mode);
    void watchSupervisor();
    void showLostUnit();
    void detectAtStart();
    // Whether this program goes on without the unit: its folder is opened for consultation, or
    // another program holds the port and the day files.
    bool withoutUnit() const;
    // Says why, and that the events can still be looked at.
    void tellWithoutUnit();
    // In consultation, the menu items that would talk to the unit or write the folder say so
    // instead of opening their windows.
    void refuseWritingItems();
    void afterStartDetection();
    void checkProgramPassword();
    void refreshClockPanels();
    template <typename W, typename... Args>
    W* openOnce(Args&&... args);
    void openMenuDetection();
    void liveEventStored(const QByteArray& line, const EventRow& row, const Status& stored);
    void closeApplication();

    Environment& env_;
    ProgramState& stato_;
    UnitSupervisor* supervisor_;
    ProgramPassword* password_ = nullptr;
    // From construction until the start-up detection has ended, and while a detection asked for
    // from the menu runs.
    bool detecting_ = true;
    // From the moment the login prompt is shown until the right password is given.
    bool exitRequested_ = false;
    bool splashShown_ = false;
};

}  // namespace kvr
