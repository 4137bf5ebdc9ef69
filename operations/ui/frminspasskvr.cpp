#include "operations/ui/frminspasskvr.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "base/lingua.h"
#include "base/ui/ambiente.h"
#include "base/ui/forms.h"
#include "base/ui/messaggi.h"
#include "operations/unitsettings.h"

namespace kvr {

namespace {
constexpr int kLength = 8;
}

FrmInsPassKvr::FrmInsPassKvr(Ambiente& env, QWidget* parent)
    : FinestraOperazione(env, parent, "frmInsPassKvr", L(u"Password KVR220")) {
    // The current password may have any length; the new one must have exactly eight
    // characters, which OK checks (so that a wrong length gets its message).
    txtPassAtt = casellaPassword("txtPassAtt", 32);
    txtPass = casellaPassword("txtPass", 32);
    txtConfPass = casellaPassword("txtConfPass", 32);
    cmdOk = pulsante(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdOk->setEnabled(env_.unita.Collegato());
    cmdAnnulla = pulsante(this, u"&ANNULLA", "cmdAnnulla");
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
    disponi(FinestraOperazione::spiegazione(
                L(u"La password del KVR220 verrà sostituita da quella nuova.")),
            {{L(u"Password Attuale:"), txtPassAtt}}, {frmNewPass, lblSpiegIns, prgbarPass},
            {cmdOk, cmdAnnulla});
    connect(cmdOk, &QPushButton::clicked, this, &FrmInsPassKvr::cmdOk_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &QDialog::close);
}

void FrmInsPassKvr::cmdOk_Click() {
    if (busy()) return;
    auto refuse = [this](const QString& message, Icona icon, QLineEdit* box) {
        env_.messaggi.mostra(this, message, icon);
        box->setFocus();
        box->selectAll();
    };
    // The checks, in this order: length, confirmation, current password given.
    if (txtPass->text().size() != kLength)
        return refuse(L(u"La lunghezza della password deve essere di 8 caratteri!"),
                      Icona::Esclamazione, txtPass);
    if (txtConfPass->text() != txtPass->text())
        return refuse(L(u"Attenzione! Errore nella digitazione della password"),
                      Icona::Esclamazione, txtPass);
    if (txtPassAtt->text().isEmpty())
        return refuse(L(u"Inserire la password!"), Icona::Informazione, txtPassAtt);

    const QByteArray current = txtPassAtt->text().toLatin1();
    const QByteArray next = txtPass->text().toLatin1();
    dialoga(
        prgbarPass, 12,
        [current, next](Console& console) { return cambiaPasswordUnita(console, current, next); },
        [this](Status status) {
            if (!status) return esitoNegativo(status, prgbarPass, txtPassAtt);
            env_.messaggi.mostra(this, L(u"Password modificata!"), Icona::Informazione);
            prgbarPass->setValue(0);
            close();
        });
}

}  // namespace kvr
