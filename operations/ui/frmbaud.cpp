#include "operations/ui/frmbaud.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>

#include "base/lingua.h"
#include "base/settings.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
#include "link/ui/conversationoutcome.h"
#include "operations/unitsettings.h"

namespace kvr {

FrmBaud::FrmBaud(Environment& env, QWidget* parent)
    : OperationWindow(env, parent, "frmBaud", L(u"Imposta Baudrate")) {
    auto* rates = new QGroupBox(L(u"Nuova velocità (baud)"), this);
    auto* row = new QHBoxLayout(rates);
    auto* group = new QButtonGroup(this);
    // No option is preselected when the stored settings name none of the four rates.
    const int current = choiceOfSettings(env_.imp.Settings);
    for (int i = 0; i < 4; ++i) {
        // The rate is its own access key: Alt+1 for 1200 baud, Alt+9 for 9600.
        optBaud[i] = new QRadioButton(u'&' + settingsOfChoice(i + 1).left(4), rates);
        optBaud[i]->setObjectName(QStringLiteral("optBaud%1").arg(i));
        group->addButton(optBaud[i], i);
        row->addWidget(optBaud[i]);
        optBaud[i]->setChecked(current == i + 1);
    }
    txtPassword = casellaPassword("txtPassword", 8);
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdOk->setEnabled(env_.unitState.Collegato());
    cmdChiudi = captionedButton(this, u"&CHIUDI", "cmdChiudi");
    prgbarAll = barra("prgbarAll", 10);
    layOut(explanation(L(u"Il KVR220 userà la nuova velocità dopo la pressione del suo tasto RESET.")),
            {{QString(), rates}, {L(u"Password:"), txtPassword}}, {prgbarAll}, {cmdOk, cmdChiudi});
    connect(cmdOk, &QPushButton::clicked, this, &FrmBaud::cmdOk_Click);
    connect(cmdChiudi, &QPushButton::clicked, this, &QDialog::close);
}

int FrmBaud::scelta() const {
    for (int i = 0; i < 4; ++i)
        if (optBaud[i]->isChecked()) return i + 1;
    return 0;
}

void FrmBaud::cmdOk_Click() {
    if (busy()) return;
    if (!passwordGiven(txtPassword)) return;
    const QByteArray password = txtPassword->text().toLatin1();
    const int choice = scelta();
    runDialogue(
        prgbarAll, 10,
        [password, choice](Console& console) { return cambiaBaudrate(console, password, choice); },
        [this, choice](Status status) {
            // Nothing changes on the program's side then: its port keeps its speed.
            if (!status) return showFailure(status, prgbarAll, txtPassword);
            txtPassword->clear();
            prgbarAll->setValue(0);
            env_.messages.show(
                this,
                L("Buadrate aggiornato!\r\nPremere il tasto di RESET sull'KVR220 e poi premere il tasto 'OK'"),
                Icon::Information);
            adoptNewSpeed(choice);
        });
}

void FrmBaud::adoptNewSpeed(int choice) {
    const QString settings = settingsOfChoice(choice);
    if (!settings.isEmpty()) env_.imp.Settings = settings;
    const QString stored = env_.imp.Settings;
    // The unit has its new speed whatever happens here: the port follows it, and the user
    // learns when the next start will not know it.
    SettingsFile file(env_.paths);
    if (!writeLineSpeed(file, stored)) {
        showFileNotWritten(env_.messages, this, file.path(),
                             L(u"Le impostazioni valgono solo fino alla chiusura del programma."));
    }
    // The open port changes speed without closing.
    runJob(
        prgbarAll, 1, [stored](LinkSession& s) { return s.conKvr.setSettings(stored); },
        [this](Status status) {
            prgbarAll->setValue(0);
            if (!status) reportConversationOutcome(env_, this, status);
            close();
        });
}

}  // namespace kvr
