/*
 * Defines only the constructor, which passes the parent on.
 */
#include "link/unitstate.h"

namespace kvr {

UnitState::UnitState(QObject* parent) : QObject(parent) {}

}  // namespace kvr
