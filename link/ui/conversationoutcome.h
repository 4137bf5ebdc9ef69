#pragma once
// The end of a conversation with the unit that went wrong, as every window reports it.

#include <QString>

class QWidget;

namespace kvr {

struct Environment;
class Status;

// The message of a failed unit operation (showOperationOutcome); after the connection message
// the unit's presence is checked at once (UnitState::requestCheck), so that the status bar
// and a later "Rileva KVR220" learn that it may be gone. `consequence` follows the connection
// message (showOperationOutcome). Returns whether a message was shown.
bool reportConversationOutcome(Environment& env, QWidget* parent, const Status& status,
                               const QString& consequence = {});

}  // namespace kvr
