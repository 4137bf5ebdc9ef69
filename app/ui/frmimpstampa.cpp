/*
 * A dialog that lists the system's printers followed by a PDF entry and preselects what the
 * settings name. On OK it writes the choice through setPdfDestination or setPrinter, and only then
 * makes a printer current. The settings and the printer list come from the shared Environment.
 * printerToShow decides which printer to show and whether it stands in for one that is gone.
 */
#include "app/ui/frmimpstampa.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/usersettings.h"
#include "base/lingua.h"
#include "base/printers.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"

namespace kvr {

FrmImpStampa::FrmImpStampa(Environment& env, QWidget* main)
    : OverMainDialog(main, "frmImpStampa",
                     [](const QRect& m, const QSize& self) {
                         // A third of the free width from the left: a 1000-pixel main window and a
                         // 400-pixel dialog give left + 200.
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
    cmdOk = captionedButton(this, u"&OK", "cmdOk");
    cmdOk->setDefault(true);
    cmdAnnulla = captionedButton(this, u"&ANNULLA", "cmdAnnulla");
    lblSelStampa = layOutWindow(this, {}, {{L(u"Stampante") + QLatin1Char(':'), cmbStampanti}},
                                   {lblSostituita}, {cmdOk, cmdAnnulla})
                       .first();
    lblSelStampa->setObjectName(QStringLiteral("lblSelStampa"));
    connect(cmdOk, &QPushButton::clicked, this, &FrmImpStampa::cmdOk_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &FrmImpStampa::cmdAnnulla_Click);

    // The system's printers in its order, then the PDF file.
    const QStringList printers = env_.printers.deviceNames();
    cmbStampanti->addItems(printers);
    cmbStampanti->addItem(L(u"File PDF"));
    const PrinterShown shown =
        printerToShow(env_.printers, env_.imp.IndiceStampante, env_.imp.printerName);
    // The PDF entry is chosen when the settings ask for PDF, or when printerToShow finds no
    // printer to show.
    const bool pdfShown = env_.imp.pdfFile || shown.index < 0;
    cmbStampanti->setCurrentIndex(pdfShown ? pdfIndex() : shown.index);
    if (printers.isEmpty()) lblSostituita->setText(L(u"Nessuna stampante installata"));
    // When PDF was chosen deliberately, the replacement note shows only if no printer is installed
    // at all.
    lblSostituita->setVisible(printers.isEmpty() || (shown.replaced && !env_.imp.pdfFile));
}

int FrmImpStampa::pdfIndex() const {
    // The PDF entry is added after all the printers, so with three printers it sits at index 3.
    return cmbStampanti->count() - 1;
}

void FrmImpStampa::cmdOk_Click() {
    const int index = cmbStampanti->currentIndex();
    if (index < 0) return;
    const bool pdf = index == pdfIndex();
    const QString name = cmbStampanti->currentText();
    const Status written = pdf ? setPdfDestination(env_.paths, env_.imp)
                               : setPrinter(env_.paths, env_.imp, index, name);
    if (!written) {
        showFileNotWritten(env_.messages, this, env_.paths.path(kImpostazioni),
                             L(u"L'impostazione non è stata modificata."));
        return;
    }
    // The printer becomes current only after the settings were written, so a failed write leaves
    // the printer in use unchanged.
    if (!pdf) env_.printers.setCurrent(name);
    close();
}

void FrmImpStampa::cmdAnnulla_Click() {
    close();
}

}  // namespace kvr
