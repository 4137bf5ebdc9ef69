/*
 * Builds the progress dialog and keeps two flags. finita_ is set only by termina(), and until then
 * reject() and closeEvent() turn a close into a stop request. annullata_ makes that request happen
 * once and stops later transfer texts from replacing the cancelling caption.
 */
#include "registry/ui/frmscatx.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"

namespace kvr {

namespace {
constexpr int kLabelTwips = 3600;
}  // namespace

FrmScaTx::FrmScaTx(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmScaTx"));
    setModal(false);
    setWindowTitle(L(u"Trasferimento Utenti"));
    lblTrasfTx = new QLabel(L(u"Trasferimento Utente: "), this);
    lblTrasfTx->setObjectName(QStringLiteral("lblTrasfTx"));
    // A minimum width, so the fixed-size window does not shrink to fit a short counter text.
    lblTrasfTx->setMinimumWidth(twips(this, kLabelTwips));
    prgTrasfTx = new QProgressBar(this);
    prgTrasfTx->setObjectName(QStringLiteral("prgTrasfTx"));
    // An empty bar until the first user arrives; trasferimento() then sets 0..0, which Qt draws as
    // busy.
    prgTrasfTx->setRange(0, 1);
    prgTrasfTx->setValue(0);
    prgTrasfTx->setTextVisible(true);
    prgTrasfTx->setAccessibleName(L(u"Avanzamento"));
    cmdAnnulla = captionedButton(this, u"&ANNULLA", "cmdAnnulla");
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmScaTx::cmdAnnulla_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTrasfTx);
    layout->addWidget(prgTrasfTx);
    layout->addLayout(buttonRow({cmdAnnulla}, true));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FrmScaTx::trasferimento(const QString& text) {
    // After a stop request, users still being listed no longer overwrite "Annullamento in
    // corso...".
    if (annullata_) return;
    lblTrasfTx->setText(text);
    // The range is switched once; later calls leave it as it is.
    if (prgTrasfTx->maximum() != 0) prgTrasfTx->setRange(0, 0);
    emit noted(text);
}

void FrmScaTx::elaborazione(int users) {
    // cmdAnnulla_Click checks this, so Escape and the close box stop working too.
    cmdAnnulla->setEnabled(false);
    setWindowTitle(L(u"Elaborazione Utenti"));
    lblTrasfTx->setText(L(u"Elaborazione Utente: "));
    // With zero users, 0..0 would draw the busy bar again, so the range becomes 0..1 instead.
    prgTrasfTx->setRange(0, std::max(users, 1));
    prgTrasfTx->setValue(0);
}

void FrmScaTx::elaborato(int n, const QString& text) {
    // A capture with more lines than the list counted still shows its progress.
    if (n > prgTrasfTx->maximum()) prgTrasfTx->setMaximum(n);
    prgTrasfTx->setValue(n);
    lblTrasfTx->setText(text);
    emit noted(text);
}

void FrmScaTx::termina() {
    // Set before close(), so closeEvent() accepts the close.
    finita_ = true;
    close();
}

void FrmScaTx::cmdAnnulla_Click() {
    if (finita_ || annullata_ || !cmdAnnulla->isEnabled()) return;
    annullata_ = true;
    cmdAnnulla->setEnabled(false);
    lblTrasfTx->setText(L(u"Annullamento in corso..."));
    emit annulla();
}

void FrmScaTx::reject() {
    if (finita_) {
        QDialog::reject();
        return;
    }
    // Escape comes here; before the end it only asks the update to stop.
    cmdAnnulla_Click();
}

void FrmScaTx::closeEvent(QCloseEvent* event) {
    if (!finita_) {
        cmdAnnulla_Click();
        // The window stays open until termina().
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kvr
