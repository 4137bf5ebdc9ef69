/*
 * Builds the password dialog and sends every way out through done(), which reports once.
 * cmdOk_Click sets Confermata only when the box holds text. ANNULLA, Escape and the close box
 * leave risultato_ at its default, Annullata.
 */
#include "registry/ui/frmpass.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "base/lingua.h"
#include "base/ui/forms.h"

namespace kvr {

namespace {
// The length of the unit's password.
constexpr int kPasswordLength = 8;
}  // namespace

FrmPass::FrmPass(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPass"));
    // Not modal: the caller disables the window behind it instead.
    setModal(false);
    setWindowTitle(QStringLiteral("Password"));

    lblPass = new QLabel(L(u"Password:"), this);
    lblPass->setObjectName(QStringLiteral("lblPass"));
    txtPass = new QLineEdit(this);
    txtPass->setObjectName(QStringLiteral("txtPass"));
    txtPass->setEchoMode(QLineEdit::Password);
    // At most kPasswordLength (8) characters can be typed.
    txtPass->setMaxLength(kPasswordLength);
    // The password goes to the unit as typed keys, one byte each.
    txtPass->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{0020}-\\x{00FF}]*")), txtPass));
    lblPass->setBuddy(txtPass);
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdAnnulla = captionedButton(this, u"&ANNULLA", "cmdAnnulla");

    auto* campi = new QGridLayout;
    campi->addWidget(lblPass, 0, 0);
    campi->addWidget(txtPass, 0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(campi);
    layout->addLayout(buttonRow({cmdOk, cmdAnnulla}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOk, &QPushButton::clicked, this, &FrmPass::cmdOk_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmPass::cmdAnnulla_Click);
    txtPass->setFocus();
}

void FrmPass::cmdOk_Click() {
    // An empty box leaves the dialog open with no result.
    if (txtPass->text().isEmpty()) return;
    risultato_ = Confermata;
    accept();
}

void FrmPass::cmdAnnulla_Click() {
    risultato_ = Annullata;
    reject();
}

void FrmPass::done(int r) {
    // Both accept() and reject() arrive here, and chiusa_ makes any later call return early, so
    // Chiudi is emitted at most once.
    QDialog::done(r);
    if (chiusa_) return;
    chiusa_ = true;
    // The box is emptied before anyone hears of the password: the window keeps no copy.
    const QString password = risultato_ == Confermata ? txtPass->text() : QString();
    txtPass->clear();
    emit Chiudi(risultato_, password);
}

}  // namespace kvr
