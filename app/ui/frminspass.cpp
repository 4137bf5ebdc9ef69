/*
 * A non-modal dialog that takes a new password twice and checks that the two entries agree and are
 * Latin-1. It then hashes the password with RigaHash and writes it with ScriviRigaPassword. Only
 * after the file is written does it hide itself, emit PasswordImpostata, and close, which deletes
 * it.
 */
#include "app/ui/frminspass.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "operations/avvio.h"
#include "app/passwordprogramma.h"
#include "app/ui/frmpassprog.h"
#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"

namespace kvr {

FrmInsPass::FrmInsPass(Environment& env, QWidget* mainWindow, int statusBarHeight)
    : QDialog(mainWindow), env_(env), mainWindow_(mainWindow), statusBarHeight_(statusBarHeight) {
    setObjectName(QStringLiteral("frmInsPass"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(L(u"Inserimento Password"));

    lblSpiegIns_ = new QLabel(L(u"Scrivere e poi confermare la password (max 10 caratteri)"), this);
    lblSpiegIns_->setObjectName(QStringLiteral("lblSpiegIns"));
    txtPass_ = CasellaPassword(QStringLiteral("txtPass"), this);
    txtConfPass_ = CasellaPassword(QStringLiteral("txtConfPass"), this);
    cmdOk_ = captionedButton(this, u"&OK", "cmdOk");
    cmdOk_->setDefault(true);
    cmdAnnulla_ = captionedButton(this, u"&ANNULLA", "cmdAnnulla");
    const QList<QLabel*> labels =
        layOutWindow(this, {lblSpiegIns_},
                        {{L(u"Password:"), txtPass_}, {L(u"Conferma Password:"), txtConfPass_}}, {},
                        {cmdOk_, cmdAnnulla_});
    lblPass_ = labels[0];
    lblPass_->setObjectName(QStringLiteral("lblPass"));
    lblConfPass_ = labels[1];
    lblConfPass_->setObjectName(QStringLiteral("lblConfPass"));

    connect(cmdOk_, &QPushButton::clicked, this, &FrmInsPass::cmdOk_Click);
    connect(cmdAnnulla_, &QPushButton::clicked, this, &FrmInsPass::cmdAnnulla_Click);
    txtPass_->setFocus();
}

void FrmInsPass::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog is placed over the main window on the first show only; later shows leave it
    // wherever the user moved it.
    if (!piazzata_ && mainWindow_) {
        placeOver(this, mainWindow_, 3, statusBarHeight_);
        piazzata_ = true;
    }
}

// Selects the whole text of the first box so the next typing replaces it; the confirmation box
// keeps its text.
void FrmInsPass::ripeti() {
    txtPass_->selectAll();
    txtPass_->setFocus();
}

void FrmInsPass::cmdOk_Click() {
    const QString typed = txtPass_->text();
    // A character the 8-bit file cannot hold is a typing error too (the boxes refuse it as it
    // is typed; this covers text put there any other way).
    if (typed != txtConfPass_->text() || !PasswordRiempita(typed)) {
        env_.messages.show(this, L(u"Attenzione! Errore nella digitazione della password"),
                             Icon::Exclamation);
        ripeti();
        return;
    }

    // The default 600000 PBKDF2 iterations take a noticeable moment, so the wait cursor covers
    // both hashing and writing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QByteArray line = RigaHash(typed);
    const Status scritta = line.isEmpty()
                               ? Status(Code::File, QStringLiteral("password hashing failed"))
                               : ScriviRigaPassword(env_.paths, line);
    QApplication::restoreOverrideCursor();
    if (!scritta) {
        showFileNotWritten(env_.messages, this, env_.paths.path(kPasswordFile),
                             L(u"La password non è stata impostata."));
        ripeti();
        return;
    }
    // A receiver of PasswordImpostata may close this window, which deletes itself on close; the
    // guarded pointer tells whether it still exists before close is called.
    const QPointer<FrmInsPass> self(this);
    // Out of the way of the confirmation that the main window gives.
    hide();
    emit PasswordImpostata();
    if (self) close();
}

void FrmInsPass::cmdAnnulla_Click() {
    close();
}

}  // namespace kvr
