#include "registry/txrecognition.h"

#include "link/unitstate.h"

namespace kvr {

TxRecognition::TxRecognition(UnitState& unit, QObject* parent) : QObject(parent), unit_(unit) {
    tmrRicOn.setSingleShot(true);
    tmrRicOn.setInterval(kWaitMs);
    connect(&tmrRicOn, &QTimer::timeout, this, &TxRecognition::tmrRicOn_Timer);
}

void TxRecognition::start() {
    cancel();
    listening_ = connect(&unit_, &UnitState::EventoRicevuto, this, &TxRecognition::eventArrived);
    tmrRicOn.start();
}

void TxRecognition::cancel() {
    tmrRicOn.stop();
    disconnect(listening_);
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
