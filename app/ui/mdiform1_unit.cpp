// The main window's dealings with the unit: the start-up sequence, the detections and what they
// write, the presence check and the reconnection, the live events and the day file.

#include <QApplication>

#include "app/detectedunit.h"
#include "app/ui/mdiform1.h"
#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/ui/messaggi.h"
#include "events/eventline.h"
#include "events/eventstore.h"
#include "events/livereader.h"
#include "events/todayevents.h"
#include "link/portaccess.h"
#include "link/ui/frmconkvr.h"
#include "link/ui/frmprobcoll.h"
#include "link/unitlink.h"
#include "link/unitstate.h"
#include "operations/liveevents.h"

namespace kvr {

namespace {
constexpr int kRefreshMs = 4000;
constexpr int kFlashMs = 300;
}  // namespace

void MDIForm1::setConnected(bool on) {
    env_.unita.setCollegato(on);
    pannello[2]->setText(on ? QStringLiteral("KVR220: ON") : QStringLiteral("KVR220: OFF"));
}

void MDIForm1::startPresenceCheck() {
    env_.unita.tmrCheck.start(UnitState::kCheckTickMs);
}

// ---------------------------------------------------------------------------------------------
// Start-up sequence

void MDIForm1::tmrShow_Timer() {
    tmrShow.stop();
    if (!stato_.portUnavailable.isEmpty()) {
        // Another program holds the port and the day files: no detection, no live events; the
        // events stored so far can still be looked at.
        detecting_ = false;
        setConnected(false);
        tellPortUnavailable();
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
                ? messaggioPortaNegata({opened.file()})
                : L("Non è stato rilevato l'KVR220!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato al PC!");
        if (found) {
            setConnected(true);
            startPresenceCheck();
        } else if (env_.messaggi.mostra(this, message, Icona::Critica, Pulsanti::RiprovaAnnulla) ==
                   Risposta::Riprova) {
            detectAtStart();
            return;
        } else {
            setConnected(false);
        }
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

void MDIForm1::tellPortUnavailable() {
    env_.messaggi.mostra(
        this,
        stato_.portUnavailable + QStringLiteral("\r\n") +
            L("Il programma funziona senza collegarsi al KVR220: gli eventi restano consultabili."),
        Icona::Esclamazione);
}

void MDIForm1::mnuImpCom_Click() {
    if (!stato_.portUnavailable.isEmpty()) {
        tellPortUnavailable();
        return;
    }
    if (!env_.unita.Collegato()) {
        openMenuDetection();
        return;
    }
    // Connected as far as the program knows: the unit is asked before that is said. The menus
    // wait meanwhile, and the presence check does not talk over the question.
    detecting_ = true;
    updateMenus();
    const bool checkWasRunning = env_.unita.stopCheck();
    chkConKVR(env_.link, env_.imp, this, [this, checkWasRunning](bool found) {
        detecting_ = false;
        if (!found) {
            setConnected(false);
            openMenuDetection();
            return;
        }
        updateMenus();
        env_.unita.resumeCheck(checkWasRunning);
        env_.messaggi.mostra(this, L(u"KVR220 già rilevato e correttamente collegato!"),
                             Icona::Informazione);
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
        env_.messaggi.mostra(
            this,
            !trovato.denied.isEmpty()
                ? messaggioPortaNegata(trovato.denied)
                : L("Nessun KVR220 è stato rilevato!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato alla seriale del PC.\r\nPer rilevare l'KVR220 successivamente selezionare la voce 'Rileva KVR220' dal menu 'File' o riavviare il programma!"),
            Icona::Critica);
        setConnected(false);
        // The start-up detection of a first run has ended: today's file and the clock panels
        // are kept up as after any start.
        if (mode == DetectionMode::FirstRun) ApriGiornoCorrente();
        return;
    }
    const DetectedUnitWrite write =
        adoptDetectedUnit(env_.paths, stato_, mode, trovato, env_.stampanti);
    if (write.allLines) env_.unita.countdown = env_.imp.MinutiCheck;
    Lingua().CaricaLingua(env_.imp.Lingua);
    if (reader_)
        setLiveActivatedWord(env_.link, this, reader_, ConsoleWords::from(Lingua()).activated);
    AggiornaDidascalie();
    refreshClockPanels();
    // The unit found is used all the same; the user learns that it is not remembered.
    if (!write.written) {
        mostraFileNonScritto(
            env_.messaggi, this, SettingsFile(env_.paths).percorso(),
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
            setConnected(bool(status));
            if (!status) {
                mostraEsitoOperazione(env_.messaggi, this, status);
                return;
            }
            ApriGiornoCorrente();
            startPresenceCheck();
        });
}

// ---------------------------------------------------------------------------------------------
// Presence check and reconnection

void MDIForm1::tmrCheck_Timer() {
    UnitState& unita = env_.unita;
    unita.tmrCheck.stop();
    if (env_.imp.MinutiCheck < 1) {
        startPresenceCheck();
        return;
    }
    if (--unita.countdown > 0) {
        startPresenceCheck();
        return;
    }
    unita.countdown = env_.imp.MinutiCheck;
    chkConKVR(env_.link, env_.imp, this, [this](bool found) {
        if (found) {
            startPresenceCheck();
            return;
        }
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

void MDIForm1::checkPresenceNow() {
    if (env_.imp.MinutiCheck < 1) return;
    env_.unita.countdown = 1;
    if (env_.unita.tmrCheck.isActive()) tmrCheck_Timer();
}

void MDIForm1::objProbColl_OKRicoll(bool ricollegato) {
    setConnected(ricollegato);
    if (ricollegato)
        startPresenceCheck();
    else
        env_.unita.tmrCheck.stop();
    lampeggio = false;
    tmrFlash.stop();
}

void MDIForm1::tmrFlash_Timer() {
    QApplication::alert(this, kFlashMs);
}

void MDIForm1::postponeCheck() {
    // Only a running check is postponed: one stopped by an operation or a lost connection
    // stays stopped.
    if (env_.unita.tmrCheck.isActive()) startPresenceCheck();
}

// ---------------------------------------------------------------------------------------------
// The day file and the live events

void MDIForm1::tmrRefresh_Timer() {
    refreshClockPanels();
    if (!stato_.portUnavailable.isEmpty()) return;  // the day files are another program's
    const QDate today = env_.adesso().date();
    const QString key = dayKey(today.day(), today.month(), today.year());
    if (key == currentDay_) return;
    // A new day: its own file, made from the template.
    currentDay_ = key;
    env_.link.run([store = store_, key](LinkSession&) { return store->openDay(key); }, this,
                  [this](Status s) {
                      if (s) return;
                      // Live events cannot be stored: say so now, and with every event.
                      const QString text = damagedFileMessage(s.file(), u" ");
                      pannello[3]->setText(text);
                      env_.messaggi.mostra(this, text, Icona::Critica);
                  });
}

void MDIForm1::ApriGiornoCorrente() {
    currentDay_.clear();
    tmrRefresh_Timer();  // the panels, and today's file
    armLiveEvents();
    tmrRefresh.start(kRefreshMs);
}

void MDIForm1::armLiveEvents() {
    if (reader_) return;
    reader_ = std::make_shared<LiveReader>(ConsoleWords::from(Lingua()).activated,
                                           [clock = env_.adesso] { return clock().date(); });
    LiveReports reports;
    reports.eventStored = [this](const QByteArray&, const EventRow& row, const Status& stored) {
        liveEventStored(row, stored);
    };
    // The unit is talking: the presence check waits until it has been quiet a while.
    reports.unitSpoke = [this] { postponeCheck(); };
    kvr::armLiveEvents(env_.link, this, reader_, store_, std::move(reports));
}

void MDIForm1::liveEventStored(const EventRow& row, const Status& stored) {
    // Shown in the words of today's events once it is on disk; one that could not be stored
    // says so.
    const QString text = eventSummary(row);
    pannello[3]->setText(
        stored ? text : text + QStringLiteral("  -  ") + damagedFileMessage(stored.file(), u" "));
    env_.unita.eventoRicevuto(row.NumUte);
}

}  // namespace kvr
