// The main window's dealings with the unit: the start-up sequence, the detections and what they
// write, and what it shows of the unit's supervisor (the connection panel, the flashing and the
// connection-problem window of a lost unit, the last live event, a day file that fails).

#include <QApplication>

#include "operations/detectedunit.h"
#include "app/ui/mdiform1.h"
#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "events/todayevents.h"
#include "link/portaccess.h"
#include "link/ui/frmconkvr.h"
#include "link/ui/frmprobcoll.h"
#include "link/unitlink.h"
#include "operations/unitsupervisor.h"

namespace kvr {

namespace {
constexpr int kRefreshMs = 4000;
constexpr int kFlashMs = 300;
}  // namespace

void MDIForm1::watchSupervisor() {
    connect(supervisor_, &UnitSupervisor::connectionChanged, this, [this](bool on) {
        pannello[2]->setText(on ? QStringLiteral("KVR220: ON") : QStringLiteral("KVR220: OFF"));
    });
    connect(supervisor_, &UnitSupervisor::unitLost, this, &MDIForm1::showLostUnit);
    connect(supervisor_, &UnitSupervisor::eventStored, this, &MDIForm1::liveEventStored);
    connect(supervisor_, &UnitSupervisor::dayFailed, this, [this](const Status& s) {
        // Live events cannot be stored: say so now, and with every event.
        const QString text = damagedFileMessage(s.file(), u" ");
        pannello[3]->setText(text);
        env_.messages.show(this, text, Icon::Critical);
    });
}

// ---------------------------------------------------------------------------------------------
// Start-up sequence

void MDIForm1::tmrShow_Timer() {
    tmrShow.stop();
    if (withoutUnit()) {
        // A folder opened for consultation, or another program holds the port and the day
        // files: no detection, no live events; the events stored so far can still be looked at.
        detecting_ = false;
        supervisor_->setConnected(false);
        tellWithoutUnit();
        tmrRefresh.start(kRefreshMs);
        checkProgramPassword();
        updateMenus();
        return;
    }
    detecting_ = true;
    updateMenus();
    if (stato_.PrimoAvvio == DetectionMode::FirstRun) {
        // The scan and the password prompt are up together; the menus wait for both.
        openDetection(DetectionMode::FirstRun);
        checkProgramPassword();
    } else {
        detectAtStart();
    }
}

void MDIForm1::openDetection(DetectionMode mode) {
    objConKvr = new FrmConKvr(env_, mode, this);
    connect(objConKvr, &FrmConKvr::Chiudi, this, &MDIForm1::objConKvr_Chiudi);
    objConKvr->show();
}

void MDIForm1::detectAtStart() {
    chkConKVR(env_.link, env_.imp, this, [this](bool found, const Status& opened) {
        // A port the user may not open is told as such: no unit can answer on it.
        const QString message =
            opened.code() == Code::PortDenied
                ? portDeniedMessage({opened.file()})
                : L("Non è stato rilevato l'KVR220!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato al PC!");
        if (!found && env_.messages.show(this, message, Icon::Critical,
                                           Buttons::RetryCancel) == Answer::Retry) {
            detectAtStart();
            return;
        }
        supervisor_->setConnected(found);
        afterStartDetection();
    });
}

void MDIForm1::afterStartDetection() {
    detecting_ = false;
    ApriGiornoCorrente();
    checkProgramPassword();
    updateMenus();
}

// ---------------------------------------------------------------------------------------------
// Detection asked for from the menu, and the end of every detection

bool MDIForm1::withoutUnit() const {
    return env_.paths.consultation() || !stato_.portUnavailable.isEmpty();
}

void MDIForm1::tellWithoutUnit() {
    env_.messages.show(
        this,
        env_.paths.consultation()
            ? consultationMessage(env_.paths)
            : stato_.portUnavailable + QStringLiteral("\r\n") +
                  L("Il programma funziona senza collegarsi al KVR220: gli eventi restano consultabili."),
        Icon::Exclamation);
}

void MDIForm1::mnuImpCom_Click() {
    if (withoutUnit()) {
        tellWithoutUnit();
        return;
    }
    if (!supervisor_->connected()) {
        openMenuDetection();
        return;
    }
    // Connected as far as the program knows: the unit is asked before that is said. The menus
    // wait meanwhile (the presence check waits for the link by itself).
    detecting_ = true;
    updateMenus();
    chkConKVR(env_.link, env_.imp, this, [this](bool found) {
        detecting_ = false;
        if (!found) {
            supervisor_->setConnected(false);
            openMenuDetection();
            return;
        }
        updateMenus();
        env_.messages.show(this, L(u"KVR220 già rilevato e correttamente collegato!"),
                             Icon::Information);
    });
}

void MDIForm1::openMenuDetection() {
    stato_.PrimoAvvio = DetectionMode::FromMenu;
    detecting_ = true;
    updateMenus();
    openDetection(DetectionMode::FromMenu);
}

void MDIForm1::objConKvr_Chiudi(DetectionMode mode, const ScanResult& trovato) {
    detecting_ = false;
    updateMenus();
    if (!trovato.found()) {
        // Ports the user may not open are named, with how to get the right to open them.
        env_.messages.show(
            this,
            !trovato.denied.isEmpty()
                ? portDeniedMessage(trovato.denied)
                : L("Nessun KVR220 è stato rilevato!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato alla seriale del PC.\r\nPer rilevare l'KVR220 successivamente selezionare la voce 'Rileva KVR220' dal menu 'File' o riavviare il programma!"),
            Icon::Critical);
        supervisor_->setConnected(false);
        // The start-up detection of a first run has ended: today's file and the clock panels
        // are kept up as after any start.
        if (mode == DetectionMode::FirstRun) ApriGiornoCorrente();
        return;
    }
    const DetectedUnitWrite write =
        adoptDetectedUnit(env_.paths, stato_, mode, trovato, env_.printers);
    if (write.allLines) supervisor_->resetCountdown();
    Lingua().CaricaLingua(env_.imp.Lingua);
    supervisor_->setActivatedWord(ConsoleWords::from(Lingua()).activated);
    AggiornaDidascalie();
    refreshClockPanels();
    // The unit found is used all the same; the user learns that it is not remembered.
    if (!write.written) {
        showFileNotWritten(
            env_.messages, this, SettingsFile(env_.paths).path(),
            write.allLines ? L("Al prossimo avvio il KVR220 verrà cercato di nuovo.")
                           : L(u"Le impostazioni valgono solo fino alla chiusura del programma."));
    }

    env_.link.run(
        [port = trovato.port, settings = trovato.settings](LinkSession& s) {
            s.conKvr.close();
            return s.conKvr.open(port, settings);
        },
        this,
        [this](Status status) {
            supervisor_->setConnected(bool(status));
            if (!status) {
                showOperationOutcome(env_.messages, this, status);
                return;
            }
            ApriGiornoCorrente();
        });
}

// ---------------------------------------------------------------------------------------------
// A lost unit

void MDIForm1::showLostUnit() {
    // The supervisor looks for the unit again; the window says it is lost until it answers or
    // the user gives up.
    objProbColl = new FrmProbColl(env_, this);
    objProbColl->setAttribute(Qt::WA_DeleteOnClose);
    connect(objProbColl, &FrmProbColl::OKRicoll, this, &MDIForm1::objProbColl_OKRicoll);
    objProbColl->show();
    placeOver(objProbColl, this, 3);
    lampeggio = true;
    tmrFlash.start(kFlashMs);
}

void MDIForm1::objProbColl_OKRicoll(bool ricollegato) {
    if (!ricollegato) supervisor_->giveUp();
    lampeggio = false;
    tmrFlash.stop();
}

void MDIForm1::tmrFlash_Timer() {
    QApplication::alert(this, kFlashMs);
}

// ---------------------------------------------------------------------------------------------
// The clock panels, the day file and the live events

void MDIForm1::tmrRefresh_Timer() {
    refreshClockPanels();
}

void MDIForm1::ApriGiornoCorrente() {
    refreshClockPanels();
    tmrRefresh.start(kRefreshMs);
    supervisor_->openToday(ConsoleWords::from(Lingua()).activated);
}

void MDIForm1::liveEventStored(const QByteArray&, const EventRow& row, const Status& stored) {
    // Shown in the words of today's events once it is on disk; one that could not be stored
    // says so.
    const QString text = eventSummary(row);
    pannello[3]->setText(
        stored ? text : text + QStringLiteral("  -  ") + damagedFileMessage(stored.file(), u" "));
}

}  // namespace kvr
