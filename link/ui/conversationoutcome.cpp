#include "link/ui/conversationoutcome.h"

#include "base/status.h"
#include "base/ui/environment.h"
#include "base/ui/messages.h"
#include "link/unitstate.h"

namespace kvr {

bool reportConversationOutcome(Environment& env, QWidget* parent, const Status& status,
                               const QString& consequence) {
    const bool shown = showOperationOutcome(env.messages, parent, status, consequence);
    // A refused password is an answer: the unit is there.
    if (shown && status.code() != Code::Refused) env.unitState.requestCheck();
    return shown;
}

}  // namespace kvr
