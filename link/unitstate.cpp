#include "link/unitstate.h"

namespace kvr {

UnitState::UnitState(QObject* parent) : QObject(parent) {}

bool UnitState::stopCheck() {
    const bool running = tmrCheck.isActive();
    tmrCheck.stop();
    return running;
}

void UnitState::resumeCheck(bool wasRunning) {
    if (wasRunning) tmrCheck.start();
}

}  // namespace kvr
