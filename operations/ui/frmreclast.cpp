#include "operations/ui/frmreclast.h"

#include <QLabel>
#include <algorithm>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
#include "link/unitlink.h"
#include "operations/download.h"

namespace kvr {

namespace {
constexpr int kPasswordLength = 8;
constexpr int kDialogueSteps = 8;
}  // namespace

FrmRecLast::FrmRecLast(Environment& env, std::shared_ptr<EventStore> store, QWidget* parent)
    : OperationWindow(env, parent, "frmRecLast", L(u"Recupero ultimi eventi dell'KVR")),
      store_(std::move(store)) {
    txtPassword = casellaPassword("txtPassword", kPasswordLength);
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdOk->setEnabled(env_.unitState.Collegato());
    cmdChiudi = captionedButton(this, u"&CHIUDI", "cmdChiudi");
    prgbarSca = barra("prgbarSca", kDialogueSteps);
    lblTrasfEv = new QLabel(this);
    lblTrasfEv->setObjectName(QStringLiteral("lblTrasfEv"));
    lblTrasfEv->setMinimumWidth(twips(this, 3000));
    lblPassword = layOut(explanation(L(u"Gli eventi memorizzati nel KVR220 verranno copiati nei file dei loro giorni; quelli già copiati non vengono ripetuti.")),
                          {{L(u"Password:"), txtPassword}}, {prgbarSca, lblTrasfEv},
                          {cmdOk, cmdChiudi})[0];
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblTrasfEv->setWordWrap(true);
    connect(cmdOk, &QPushButton::clicked, this, &FrmRecLast::cmdOk_Click);
    connect(cmdChiudi, &QPushButton::clicked, this, &FrmRecLast::cmdChiudi_Click);
    // While the events are transferred CHIUDI reads ANNULLA and stops the download.
    letStopWith(cmdChiudi);
    txtPassword->setFocus();
}

void FrmRecLast::stopping() {
    lblTrasfEv->setText(L(u"Annullamento in corso..."));
}

void FrmRecLast::cmdChiudi_Click() {
    close();
}

void FrmRecLast::cmdOk_Click() {
    if (busy() || txtPassword->text().isEmpty()) return;
    lblTrasfEv->clear();

    // Everything the link's thread needs is read here, on the windows' thread.
    DownloadRequest request;
    request.password = txtPassword->text().toLatin1();
    request.today = env_.now().date();
    request.words = ConsoleWords::from(Lingua());
    request.texts = DownloadTexts::from(Lingua());
    auto outcome = std::make_shared<DownloadOutcome>();

    runJob(
        prgbarSca, kDialogueSteps,
        [this, store = store_, request, outcome](LinkSession& s) {
            DownloadHooks hooks;
            // These run on the windows' thread, and only while this window exists.
            hooks.storeBegins = [this, &s](int events) {
                s.post([this, events] {
                    // The filing is not stopped halfway: it runs to its end.
                    stopNoLonger();
                    prgbarSca->setRange(0, std::max(events, 1));
                    prgbarSca->setValue(0);
                });
            };
            hooks.storeProgress = [this, &s](int handled, const QString& text) {
                s.post([this, handled, text] {
                    // A list longer than the counter's range still shows its progress.
                    if (handled > prgbarSca->maximum()) prgbarSca->setMaximum(handled);
                    prgbarSca->setValue(handled);
                    lblTrasfEv->setText(text);
                });
            };
            return recuperaEventi(s, *store, request, *outcome, hooks);
        },
        [this, outcome](Status status) { finished(status, *outcome); },
        [this](const QString& text) {
            // How many events the unit holds is known only when its list ends: the bar runs
            // as busy while they come, beside their count.
            lblTrasfEv->setText(text);
            if (prgbarSca->maximum() != 0) prgbarSca->setRange(0, 0);
        });
}

void FrmRecLast::finished(const Status& status, const DownloadOutcome& outcome) {
    if (status) {
        prgbarSca->setValue(0);
        lblTrasfEv->clear();
        txtPassword->clear();
        // What the download brought: the events that were new, and how many days they fill.
        env_.messages.show(this,
                           L(u"Eventi recuperati!") + QStringLiteral("\r\n") + newEvents(outcome),
                           Icon::Information);
        close();
        return;
    }
    const QString nothingStored = L(u"Nessun evento è stato memorizzato.");
    if (status.code() == Code::Cancelled) {
        // Stopped by the operator: the window stays, ready for another try, and says what the
        // download left.
        const QString text =
            L(u"Trasferimento annullato.") + QStringLiteral("\r\n") + nothingStored;
        lblTrasfEv->setText(text);
        env_.messages.show(this, text, Icon::Information);
        return;
    }
    if (outcome.fileProblem) {
        // The unit answered, but a file did not take the events: say which one, and what the
        // other files took. The capture file stays; a new download stores what is missing and
        // nothing twice.
        env_.messages.show(
            this, damagedFileMessage(status.file()) + QStringLiteral("\r\n") + newEvents(outcome),
            Icon::Critical);
        return;
    }
    // The unit stopped answering, or refused the password: nothing was filed.
    showFailure(status, prgbarSca, txtPassword, nothingStored);
}

QString FrmRecLast::newEvents(const DownloadOutcome& outcome) {
    return L(u"Nuovi eventi: %1 (file giornalieri aggiornati: %2).")
        .arg(outcome.store.stored)
        .arg(outcome.store.days);
}

}  // namespace kvr
