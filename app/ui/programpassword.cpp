/*
 * Runs the program password from the main window. atStart reads the password file and, when a
 * password is set, opens the prompt and marks the login as awaited. The menu item opens either the
 * prompt in switch-off mode or the setter window. Each prompt reports back through promptClosed,
 * which turns its result into the loggedIn or loginAbandoned signal or into switching the password
 * off. set_ follows what the file said or what a successful change made, and each change of it
 * rewrites the item's caption.
 */
#include "app/ui/programpassword.h"

#include "app/passwordprogramma.h"
#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"

namespace kvr {

ProgramPassword::ProgramPassword(Environment& env, QWidget* main, QAction* item, int statusBarHeight)
    : QObject(main), env_(env), main_(main), item_(item), statusBarHeight_(statusBarHeight) {
    // The caption is set here so the item reads right before any click; set_ starts false, so the
    // item offers to set a password until atStart finds one.
    retranslate();
}

void ProgramPassword::setShown(bool set) {
    set_ = set;
    retranslate();
}

void ProgramPassword::retranslate() {
    item_->setText(set_ ? L(u"&Disabilitazione Password") : L(u"&Abilitazione Password"));
}

bool ProgramPassword::atStart() {
    // Without the password file there is no telling whether a password is set, so start-up is
    // refused with false.
    const std::optional<QByteArray> line = LeggiRigaPassword(env_.paths);
    if (!line) {
        env_.messages.show(main_, L("File mancante o danneggiato!\r\nRieseguire l'installazione!"),
                             Icon::Critical);
        return false;
    }
    if (PasswordImpostata(*line)) {
        setShown(true);
        awaitingLogin_ = true;
        showPrompt(false);
    }
    return true;
}

void ProgramPassword::showPrompt(bool switchOff) {
    // prompt is a QPointer, so once the window closes and deletes itself it reads null and another
    // prompt can be opened.
    prompt = new FrmPassProg(env_, switchOff, main_);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    connect(prompt, &FrmPassProg::Chiudi, this, &ProgramPassword::promptClosed);
    prompt->show();
    placeOver(prompt, main_, 3);
}

void ProgramPassword::promptClosed(FrmPassProg::Risultato result) {
    switch (result) {
        case FrmPassProg::Risultato::LoginAccettato:
            // Only an accepted login clears awaitingLogin_; an abandoned one leaves it true while
            // the program closes.
            awaitingLogin_ = false;
            emit loggedIn();
            break;
        case FrmPassProg::Risultato::LoginAbbandonato:
            emit loginAbandoned();
            break;
        case FrmPassProg::Risultato::PasswordDisattivata:
            // The item goes on saying "a password is set" until the file says otherwise.
            if (!DisattivaPassword(env_.paths)) {
                showFileNotWritten(env_.messages, main_, env_.paths.path(kPasswordFile),
                                     L(u"La password non è stata disattivata."));
                break;
            }
            setShown(false);
            env_.messages.show(main_, L(u"Password del programma disattivata."),
                                 Icon::Information);
            break;
        case FrmPassProg::Risultato::DisattivazioneAnnullata:
            break;
    }
}

void ProgramPassword::itemClicked() {
    if (toFront(setter) || toFront(prompt)) return;
    if (set_) {
        showPrompt(true);
        return;
    }
    setter = new FrmInsPass(env_, main_, statusBarHeight_);
    connect(setter, &FrmInsPass::PasswordImpostata, this, [this] {
        setShown(true);
        env_.messages.show(main_, L(u"Password del programma attivata: verrà chiesta a ogni avvio."),
                             Icon::Information);
    });
    setter->show();
}

}  // namespace kvr
