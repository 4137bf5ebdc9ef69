#include "app/ui/frmimpstampa.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/usersettings.h"
#include "base/lingua.h"
#include "base/printers.h"
#include "base/ui/ambiente.h"
#include "base/ui/forms.h"
#include "base/ui/messaggi.h"

namespace kvr {

FrmImpStampa::FrmImpStampa(Ambiente& env, QWidget* main)
    : OverMainDialog(main, "frmImpStampa",
                     [](const QRect& m, const QSize& self) {
                         return QPoint(m.left() + (m.width() - self.width()) / 3,
                                       m.top() + (m.height() - self.height()) / 4);
                     }),
      env_(env) {
    setWindowTitle(L(u"Impostazione Stampante"));
    cmbStampanti = new QComboBox(this);
    cmbStampanti->setObjectName(QStringLiteral("cmbStampanti"));
    cmbStampanti->setMinimumContentsLength(28);
    lblSostituita = new QLabel(L(u"La stampante scelta in precedenza non è più installata."), this);
    lblSostituita->setObjectName(QStringLiteral("lblSostituita"));
    lblSostituita->setWordWrap(true);
    cmdOk = pulsante(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdAnnulla = pulsante(this, u"&ANNULLA", "cmdAnnulla");
    lblSelStampa = disponiFinestra(this, {}, {{L(u"Stampante") + QLatin1Char(':'), cmbStampanti}},
                                   {lblSostituita}, {cmdOk, cmdAnnulla})
                       .first();
    lblSelStampa->setObjectName(QStringLiteral("lblSelStampa"));
    connect(cmdOk, &QPushButton::clicked, this, &FrmImpStampa::cmdOk_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmImpStampa::cmdAnnulla_Click);

    const PrinterShown shown =
        printerToShow(env_.stampanti, env_.imp.IndiceStampante, env_.imp.printerName);
    lblSostituita->setVisible(shown.replaced);
    if (shown.index < 0) {
        cmdOk->setEnabled(false);
        cmdAnnulla->setDefault(true);
        env_.messaggi.mostra(main, L(u"Nessuna stampante installata"), Icona::Nessuna);
        return;
    }
    cmbStampanti->addItems(env_.stampanti.deviceNames());
    cmbStampanti->setCurrentIndex(shown.index);
}

void FrmImpStampa::cmdOk_Click() {
    const int index = cmbStampanti->currentIndex();
    if (index < 0) return;
    const QString name = cmbStampanti->currentText();
    if (!setPrinter(env_.paths, env_.imp, index, name)) {
        mostraFileNonScritto(env_.messaggi, this, env_.paths.path(kImpostazioni),
                             L(u"L'impostazione non è stata modificata."));
        return;
    }
    env_.stampanti.setCurrent(name);
    close();
}

void FrmImpStampa::cmdAnnulla_Click() {
    close();
}

}  // namespace kvr
