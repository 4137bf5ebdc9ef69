/*
 * A window that replaces the unit's password. OK checks the new password's length and its
 * confirmation, and that the current password is given. It then runs cambiaPasswordUnita with both
 * passwords as Latin-1 bytes. On success it reports and closes.
 */
#include "operations/ui/frminspasskvr.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
#include "operations/unitsettings.h"

namespace kvr {

namespace {
// The only accepted length for the new password.
constexpr int kLength = 8;
}

FrmInsPassKvr::FrmInsPassKvr(Environment& env, QWidget* parent)
    : OperationWindow(env, parent, "frmInsPassKvr", L(u"Password KVR220")) {
    // The current password may have any length; the new one must have exactly eight
    // characters, which OK checks (so that a wrong length gets its message).
    txtPassAtt = casellaPassword("txtPassAtt", 32);
    txtPass = casellaPassword("txtPass", 32);
    txtConfPass = casellaPassword("txtConfPass", 32);
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdOk->setEnabled(env_.unitState.Collegato());
    cmdAnnulla = captionedButton(this, u"&ANNULLA", "cmdAnnulla");
    prgbarPass = barra("prgbarPass", 12);

    auto* frmNewPass = new QGroupBox(L(u"Nuova Password"), this);
    frmNewPass->setObjectName(QStringLiteral("frmNewPass"));
    auto* grid = new QGridLayout(frmNewPass);
    grid->addWidget(new QLabel(L(u"Password:"), frmNewPass), 0, 0);
    grid->addWidget(txtPass, 0, 1);
    grid->addWidget(new QLabel(L(u"Conferma Password:"), frmNewPass), 1, 0);
    grid->addWidget(txtConfPass, 1, 1);
    auto* lblSpiegIns =
        new QLabel(L(u"Scrivere e poi confermare la password (8 caratteri)"), this);
    lblSpiegIns->setObjectName(QStringLiteral("lblSpiegIns"));
    layOut(OperationWindow::explanation(
                L(u"La password del KVR220 verrà sostituita da quella nuova.")),
            {{L(u"Password Attuale:"), txtPassAtt}}, {frmNewPass, lblSpiegIns, prgbarPass},
            {cmdOk, cmdAnnulla});
    connect(cmdOk, &QPushButton::clicked, this, &FrmInsPassKvr::cmdOk_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &QDialog::close);
}

void FrmInsPassKvr::cmdOk_Click() {
    if (busy()) return;
    // Each refusal shows its message and selects the whole text of the box to retype.
    auto refuse = [this](const QString& message, Icon icon, QLineEdit* box) {
        env_.messages.show(this, message, icon);
        box->setFocus();
        box->selectAll();
    };
    // The checks, in this order: length, confirmation, current password given.
    if (txtPass->text().size() != kLength)
        return refuse(L(u"La lunghezza della password deve essere di 8 caratteri!"),
                      Icon::Exclamation, txtPass);
    // A mismatch selects the new password, not its confirmation. Example: new "abcdefgh" with
    // confirmation "abcdefgx" passes the length check and stops here.
    if (txtConfPass->text() != txtPass->text())
        return refuse(L(u"Attenzione! Errore nella digitazione della password"),
                      Icon::Exclamation, txtPass);
    // Checked last, so a blank current password together with a seven-character new one gets the
    // length message first.
    if (txtPassAtt->text().isEmpty())
        return refuse(L(u"Inserire la password!"), Icon::Information, txtPassAtt);

    // Both passwords are sent as Latin-1 bytes; Qt turns characters outside Latin-1 into '?'.
    const QByteArray current = txtPassAtt->text().toLatin1();
    const QByteArray next = txtPass->text().toLatin1();
    runDialogue(
        prgbarPass, 12,
        [current, next](Console& console) { return cambiaPasswordUnita(console, current, next); },
        [this](Status status) {
            // A failure returns before close, leaving the window open, with showFailure given the
            // current-password box.
            if (!status) return showFailure(status, prgbarPass, txtPassAtt);
            env_.messages.show(this, L(u"Password modificata!"), Icon::Information);
            prgbarPass->setValue(0);
            close();
        });
}

}  // namespace kvr
