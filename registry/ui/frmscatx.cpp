#include "registry/ui/frmscatx.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "base/lingua.h"
#include "base/ui/environment.h"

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
    lblTrasfTx->setMinimumWidth(twips(this, kLabelTwips));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTrasfTx);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FrmScaTx::elaborazione() {
    setWindowTitle(L(u"Elaborazione Utenti"));
    lblTrasfTx->setText(L(u"Elaborazione Utente: "));
}

void FrmScaTx::termina() {
    finita_ = true;
    close();
}

void FrmScaTx::reject() {
    if (finita_) QDialog::reject();
}

void FrmScaTx::closeEvent(QCloseEvent* event) {
    if (!finita_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kvr
