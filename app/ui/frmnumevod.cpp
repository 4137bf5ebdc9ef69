/*
 * Builds the dialog for the number of today's events, filled with the number in use. On OK the
 * typed number is checked and handed to setTodayEvents, and the window closes only once that
 * succeeds; ANNULLA just closes it.
 */
#include "app/ui/frmnumevod.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/usersettings.h"
#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"

namespace kvr {

FrmNumEvOd::FrmNumEvOd(Environment& env, QWidget* main)
    : OverMainDialog(main, "frmNumEvOd", centredOver()),
      env_(env) {
    setWindowTitle(L(u"Numero eventi odierni"));
    txtNumEv = new QLineEdit(this);
    txtNumEv->setObjectName(QStringLiteral("txtNumEv"));
    // The box is as wide as six digits, plus 12 pixels of room for its frame.
    txtNumEv->setFixedWidth(txtNumEv->fontMetrics().horizontalAdvance(QStringLiteral("000000")) +
                            12);
    keepDigitsUpTo(txtNumEv, kMaxNumEvOd);
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdAnnulla = captionedButton(this, u"&ANNULLA", "cmdAnnulla");
    lblNumEv = layOutWindow(this, {}, {{L(u"Numero eventi:"), txtNumEv}}, {},
                               {cmdOk, cmdAnnulla})
                   .first();
    lblNumEv->setObjectName(QStringLiteral("lblNumEv"));

    txtNumEv->setText(QString::number(env_.imp.NumEvOd));
    // The cursor goes after the number, so typing adds to it rather than replacing it.
    txtNumEv->setCursorPosition(static_cast<int>(txtNumEv->text().size()));
    connect(cmdOk, &QPushButton::clicked, this, &FrmNumEvOd::cmdOk_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmNumEvOd::cmdAnnulla_Click);
}

void FrmNumEvOd::cmdOk_Click() {
    const int numero = numberBoxValue(txtNumEv->text());
    // Only the lower bound is tested here; the box itself is limited by keepDigitsUpTo.
    if (numero < 1) {
        env_.messages.show(
            this, L(u"Il numero di eventi deve essere maggiore di 0 e non superiore a 1000!"),
            Icon::Exclamation);
        txtNumEv->setFocus();
        txtNumEv->selectAll();
        return;
    }
    if (!setTodayEvents(env_.paths, env_.imp, numero)) {
        // The message names the settings file's path from env_.paths; returning without close()
        // lets the user try again or cancel.
        showFileNotWritten(env_.messages, this, env_.paths.path(kImpostazioni),
                             L(u"L'impostazione non è stata modificata."));
        return;
    }
    close();
}

void FrmNumEvOd::cmdAnnulla_Click() {
    close();
}

}  // namespace kvr
