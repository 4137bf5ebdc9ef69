/*
 * A window that shows the PC's date and time once a second. On OK it runs the date-and-time
 * alignment dialogue with the given password, reports a failure, or on success reports it and
 * closes.
 */
#include "operations/ui/frmalldata.h"

#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
#include "operations/unitsettings.h"

namespace kvr {

FrmAllData::FrmAllData(Environment& env, QWidget* parent)
    : OperationWindow(env, parent, "frmAllData", L(u"Allineamento data e ora")) {
    txtPassword = casellaPassword("txtPassword", 8);
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdOk->setEnabled(env_.unitState.Collegato());
    cmdChiudi = captionedButton(this, u"&CHIUDI", "cmdChiudi");
    prgbarAll = barra("prgbarAll", 16);
    // What will be sent: the PC's date and time at the moment of OK, shown as it runs.
    lblDataOra = new QLabel(this);
    lblDataOra->setObjectName(QStringLiteral("lblDataOra"));
    QFont bold = lblDataOra->font();
    bold.setBold(true);
    lblDataOra->setFont(bold);
    lblDataOra->setAlignment(Qt::AlignCenter);
    layOut(explanation(L(u"Data e ora del PC che verranno inviate al KVR220:")),
            {{QString(), lblDataOra}, {L(u"Password:"), txtPassword}}, {prgbarAll},
            {cmdOk, cmdChiudi});
    connect(cmdOk, &QPushButton::clicked, this, &FrmAllData::cmdOk_Click);
    connect(cmdChiudi, &QPushButton::clicked, this, &QDialog::close);
    connect(&tmrDataOra, &QTimer::timeout, this, &FrmAllData::tmrDataOra_Timer);
    tmrDataOra.start(1000);
    // Called once here, so the label is filled before the first second passes.
    tmrDataOra_Timer();
}

void FrmAllData::tmrDataOra_Timer() {
    const QDateTime now = env_.now();
    lblDataOra->setText(now.toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss")));
}

void FrmAllData::cmdOk_Click() {
    if (busy()) return;
    if (!passwordGiven(txtPassword)) return;
    const QByteArray password = txtPassword->text().toLatin1();
    runDialogue(
        prgbarAll, 16,
        [password, now = env_.now](Console& console) {
            return allineaDataOra(console, password, now);
        },
        [this](Status status) {
            // A failure returns before close, so the window stays open for another try.
            if (!status) return showFailure(status, prgbarAll, txtPassword);
            txtPassword->clear();
            prgbarAll->setValue(0);
            env_.messages.show(this, L(u"Data e ora aggiornate!"), Icon::Information);
            close();
        });
}

}  // namespace kvr
