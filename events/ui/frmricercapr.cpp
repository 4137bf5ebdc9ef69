/*
 * A non-modal progress window that the user cannot close: the close box and Esc only turn into the
 * Annulla signal. Only chiudi(), called by the owner, sets closing_ so that closeEvent accepts.
 * cmdAnnulla_Click emits Annulla only while the button is visible and enabled, so hiding or
 * disabling it makes the window uncancellable.
 */
#include "events/ui/frmricercapr.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "base/lingua.h"
#include "base/routines.h"
#include "base/ui/forms.h"

namespace kvr {

FrmRicercapr::FrmRicercapr(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRicercapr"));
    setWindowTitle(L(u"Ricerca in corso"));
    setAttribute(Qt::WA_DeleteOnClose);
    lblGiorno = new QLabel(L(u"Giorno: "), this);
    lblGiorno->setObjectName(QStringLiteral("lblGiorno"));
    prgBarRic = new QProgressBar(this);
    prgBarRic->setObjectName(QStringLiteral("prgBarRic"));
    // An empty bar until a range and a value are set.
    prgBarRic->setRange(0, 1);
    prgBarRic->setValue(0);
    prgBarRic->setTextVisible(false);
    prgBarRic->setMinimumWidth(fontMetrics().averageCharWidth() * 45);
    lblGiorno->setBuddy(prgBarRic);
    prgBarRic->setAccessibleName(TogliAmpersand(windowTitle()));
    cmdAnnulla = captionedButton(this, u"&ANNULLA", "cmdAnnulla");
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmRicercapr::cmdAnnulla_Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblGiorno);
    layout->addWidget(prgBarRic);
    layout->addLayout(buttonRow({cmdAnnulla}, true));
    // The window takes its contents' size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FrmRicercapr::showOver(const QWidget* over) {
    // The search window may sit inside the main window's area: its place on the screen counts.
    adjustSize();
    const QRect r(over->mapToGlobal(QPoint(0, 0)), over->size());
    const QSize size = frameGeometry().size();
    // Example: over an 800x600 area at (100,50), a 300x120 window goes to x = 100 + 250 = 350 and
    // y = 50 + 160 = 210.
    move(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 3);
    show();
}

void FrmRicercapr::chiudi() {
    closing_ = true;
    close();
}

void FrmRicercapr::cmdAnnulla_Click() {
    if (!cmdAnnulla->isHidden() && cmdAnnulla->isEnabled()) emit Annulla();
}

void FrmRicercapr::reject() {
    cmdAnnulla_Click();
}

void FrmRicercapr::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // The close is refused first and then treated as ANNULLA; the window stays until chiudi().
    event->ignore();
    cmdAnnulla_Click();
}

}  // namespace kvr
