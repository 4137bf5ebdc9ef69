#include "link/ui/conversationoutcome.h"

#include "base/status.h"
#include "base/ui/ambiente.h"
#include "base/ui/messaggi.h"
#include "link/unitstate.h"

namespace kvr {

bool reportConversationOutcome(Ambiente& env, QWidget* parent, const Status& status) {
    const bool shown = mostraEsitoOperazione(env.messaggi, parent, status);
    // A refused password is an answer: the unit is there.
    if (shown && status.code() != Code::Refused) env.unita.requestCheck();
    return shown;
}

}  // namespace kvr
