/*
 * Waits for one live event from the unit: start() listens to UnitState::EventoRicevuto and runs a
 * single-shot wait plus a one-second countdown, and cancel() stops both and the listening. The
 * first event emits recognised with its user number; a wait that runs out emits gaveUp.
 */
#include "registry/txrecognition.h"

#include "link/unitstate.h"

namespace kvr {

TxRecognition::TxRecognition(UnitState& unit, QObject* parent) : QObject(parent), unit_(unit) {
    tmrRicOn.setSingleShot(true);
    tmrRicOn.setInterval(kWaitMs);
    connect(&tmrRicOn, &QTimer::timeout, this, &TxRecognition::tmrRicOn_Timer);
    tmrCountdown.setInterval(1000);
    connect(&tmrCountdown, &QTimer::timeout, this, &TxRecognition::tmrCountdown_Timer);
}

void TxRecognition::start() {
    // Cancelling first means a repeated start never listens twice.
    cancel();
    listening_ = connect(&unit_, &UnitState::EventoRicevuto, this, &TxRecognition::eventArrived);
    tmrRicOn.start();
    tmrCountdown.start();
    secondsLeft_ = kWaitSeconds;
    emit countdown(secondsLeft_);
}

void TxRecognition::cancel() {
    tmrRicOn.stop();
    tmrCountdown.stop();
    disconnect(listening_);
}

void TxRecognition::tmrCountdown_Timer() {
    // The last second is shown until the wait ends.
    if (!tmrRicOn.isActive() || secondsLeft_ <= 1) return;
    // Counts down from kWaitSeconds but stops at 1.
    emit countdown(--secondsLeft_);
}

void TxRecognition::eventArrived(const QString& numUte) {
    cancel();
    emit recognised(numUte);
}

void TxRecognition::tmrRicOn_Timer() {
    cancel();
    emit gaveUp();
}

}  // namespace kvr
