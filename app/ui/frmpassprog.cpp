#include "app/ui/frmpassprog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/passwordprogramma.h"
#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"

namespace kvr {

QLineEdit* CasellaPassword(const QString& objectName, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(kLunghezzaPassword);
    // Typing or pasting a character the 8-bit file cannot hold is refused at once, rather than
    // failing later as a "wrong" password.
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{0000}-\\x{00FF}]*")), box));
    return box;
}

FrmPassProg::FrmPassProg(Environment& env, bool disattivaPW, QWidget* parent)
    : QDialog(parent), env_(env), disattivaPW_(disattivaPW) {
    setObjectName(QStringLiteral("frmPassProg"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // The same word in every language.
    setWindowTitle(QStringLiteral("Password"));

    txtPass_ = CasellaPassword(QStringLiteral("txtPass"), this);
    cmdOk_ = captionedButton(this, u"&OK", "cmdOk");
    cmdOk_->setDefault(true);
    cmdAnnulla_ = captionedButton(this, u"&ANNULLA", "cmdAnnulla");
    lblPass_ = layOutWindow(this, {}, {{L(u"Password programma:"), txtPass_}}, {},
                               {cmdOk_, cmdAnnulla_})[0];
    lblPass_->setObjectName(QStringLiteral("lblPass"));

    connect(cmdOk_, &QPushButton::clicked, this, &FrmPassProg::cmdOk_Click);
    connect(cmdAnnulla_, &QPushButton::clicked, this, &FrmPassProg::cmdAnnulla_Click);
    txtPass_->setFocus();
}

void FrmPassProg::cmdOk_Click() {
    const QString typed = txtPass_->text();
    const std::optional<QByteArray> line = LeggiRigaPassword(env_.paths);
    // A file that vanished while the prompt was up holds no password to give: nothing opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool giusta = line && VerificaPassword(*line, typed);
    Status aggiornata;
    if (giusta) aggiornata = AggiornaSeLegacy(env_.paths, *line, typed);
    QApplication::restoreOverrideCursor();

    if (!giusta) {
        env_.messages.show(this, L(u"Password errata!"), Icon::Critical);
        txtPass_->selectAll();
        txtPass_->setFocus();
        return;
    }
    // The password was right, so the user gets in; the legacy line stays and is upgraded at the
    // next successful login.
    if (!aggiornata) qWarning("Password file not upgraded: %s", qPrintable(aggiornata.detail()));
    termina(disattivaPW_ ? Risultato::PasswordDisattivata : Risultato::LoginAccettato);
}

void FrmPassProg::cmdAnnulla_Click() {
    termina(disattivaPW_ ? Risultato::DisattivazioneAnnullata : Risultato::LoginAbbandonato);
}

void FrmPassProg::termina(Risultato risultato) {
    terminata_ = true;
    // A receiver may destroy this window on the spot (giving up the login closes the main
    // window, which owns it).
    const QPointer<FrmPassProg> self(this);
    emit Chiudi(risultato);
    if (self) close();
}

void FrmPassProg::reject() {
    if (terminata_) QDialog::reject();
}

void FrmPassProg::closeEvent(QCloseEvent* event) {
    if (!terminata_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kvr
